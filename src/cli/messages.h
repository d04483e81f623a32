// Every text the terminal program shows its user, in English and in Simplified Chinese,
// compiled in: an id names each message, and the language is chosen once at start-up from
// the user's locale. The --json keys and values are not messages: they stay English.
#pragma once

#include <initializer_list>
#include <string>

namespace cli {

enum class Language { kEnglish, kChinese };

// "zh", "zh_CN.UTF-8", "zh-TW", "zh_SG.GB18030": Chinese; "C", "POSIX", "", "en_US.UTF-8",
// anything else: English.
Language LanguageOfLocale(const std::string& locale);

// Chosen once before any text is made (tests may switch it between their cases).
void SetLanguage(Language language);
Language CurrentLanguage();

enum class Msg {
    // Usage errors and notes.
    kUsageError,
    kUnknownOption,
    kNeedsValue,
    kTakesNoValue,
    kNoAddress,
    kNeedsFolder,
    kNeedsFile,
    kBadConnections,
    kBadJobs,
    kBadExists,
    kBadProxy,
    kBadNoProxy,
    kBadMediaHost,
    kBadRetry,
    kBadMaxWait,
    kBadLimitRate,
    kBadWait,
    kBadMaxPerHost,
    kBadShell,
    kBadOutputName,
    kOutputNeedsOne,
    kBadChecksum,
    kChecksumNeedsOne,
    kListLine,
    kListUnknownOption,
    kListOptionFirst,
    kCannotRead,
    kStandardInput,
    kCannotReadCa,
    kBadFolderName,
    kCannotCreateFolder,
    kWarning,
    // The config file.
    kConfigUnreadable,
    kConfigLine,
    kConfigNotHere,
    kConfigNoName,
    kConfigFlagValue,
    // Progress and results.
    kLineGet,
    kContinuingAfter,
    kLineAnew,
    kLineDone,
    kSeconds,
    kLineSkip,
    kLineFail,
    kPartKept,
    kFetchingPage,
    kTimeLeft,
    kWaitBusy,
    kWaitNoConnection,
    kWaitPacing,
    kSummary,
    kSummaryFailed,
    kSummaryFailedLine,
    // -h (help_texts.cpp).
    kHelpFirst,
    kHelpIntro = kHelpFirst,
    kHelpOptions,
    kHelpAlso,
    kHelpOutro,
    kHelpInputFile,
    kHelpDir,
    kHelpOutput,
    kHelpConnections,
    kHelpJobs,
    kHelpExists,
    kHelpMediaHost,
    kHelpCaFile,
    kHelpNoContinue,
    kHelpChecksum,
    kHelpProxy,
    kHelpNoProxy,
    kHelpRetry,
    kHelpMaxWait,
    kHelpLimitRate,
    kHelpWait,
    kHelpRandomWait,
    kHelpMaxPerHost,
    kHelpQuiet,
    kHelpJson,
    kHelpConfig,
    kHelpNoConfig,
    kHelpHelp,
    kHelpVersion,
    kHelpCompletion,
    kCount
};

// The message in the current language, "{1}", "{2}", ... replaced by the arguments.
std::string Text(Msg id, std::initializer_list<std::string> args = {});
// The same in a given language.
std::string TextIn(Language language, Msg id, std::initializer_list<std::string> args = {});

// A reason or note of the shared download layer (which speaks English) in the current
// language: its known phrases translated, names, numbers and unknown phrases as they are.
std::string Reason(const std::string& english);

}  // namespace cli
