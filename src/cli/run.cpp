#include "cli/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/address_list.h"
#include "cli/completion.h"
#include "cli/config_file.h"
#include "cli/exit_status.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/politeness.h"
#include "cli/reporter.h"
#include "job/file_name.h"
#include "job/finisher.h"
#include "job/job.h"
#include "job/name_claims.h"
#include "job/proxy_choice.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/system_proxy.h"
#include "platform/tls_stream.h"
#include "platform/user_profile.h"
#include "text/utf8.h"
#include "version.h"

namespace cli {
namespace {

using platform::Stream;

constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// How long the files of a list that finish close together wait for each other, so that
// they reach the disk as one group.
constexpr auto kGatherFinished = std::chrono::milliseconds(2);

platform::Waker interrupted;

int UsageError(const std::string& message) {
    platform::WriteText(Stream::kErr, Text(Msg::kUsageError, {message}));
    return kExitUsage;
}

// The options of the config file (unless the command line says none), then the command
// line's over them. -h, --version and --completion need no config file, a broken one too.
Parsed ReadOptions(const std::vector<std::string>& args, Options* o, std::string* error) {
    Options given;
    const Parsed parsed = ParseArguments(args, &given, error);
    if (parsed != Parsed::kRun) {
        *o = std::move(given);
        return parsed;
    }
    if (!given.noConfig && !LoadConfig(given.configFile, o, error))
        return Parsed::kUsageError;
    return ParseOptions(args, o, error);
}

}  // namespace

int RunCli(const std::vector<std::string>& args) {
    SetLanguage(LanguageOfLocale(platform::MessagesLocale()));
    Options o;
    std::string error;
    switch (ReadOptions(args, &o, &error)) {
        case Parsed::kHelp:
            platform::WriteText(Stream::kOut, HelpText());
            return 0;
        case Parsed::kVersion:
            platform::WriteText(Stream::kOut, std::string("qzln-get ") + QZLN_VERSION + "\n");
            return 0;
        case Parsed::kCompletion:
            platform::WriteText(Stream::kOut, CompletionScript(o.completionShell));
            return 0;
        case Parsed::kUsageError:
            return UsageError(error);
        case Parsed::kRun:
            break;
    }
    std::vector<std::string> addresses = o.addresses;
    // The checksum of each address, where the user gave one.
    std::vector<std::optional<engine::StatedDigest>> checksums(addresses.size(), o.checksum);
    for (const std::string& file : o.inputFiles) {
        std::string content;
        const std::string shown = file == "-" ? Text(Msg::kStandardInput) : file;
        if (!platform::ReadInputFile(file, &content))
            return UsageError(Text(Msg::kCannotRead, {shown}));
        std::vector<ListEntry> entries;
        if (!EntriesFromText(content, shown, &entries, &error))
            return UsageError(error);
        for (ListEntry& e : entries) {
            addresses.push_back(std::move(e.address));
            checksums.push_back(e.checksum ? e.checksum : o.checksum);
        }
    }
    if (o.checksum && addresses.size() != 1)
        return UsageError(Text(Msg::kChecksumNeedsOne, {std::to_string(addresses.size())}));

    job::JobSettings settings;
    std::string folder = o.folder;
    if (!o.output.empty()) {
        if (addresses.size() != 1)
            return UsageError(Text(Msg::kOutputNeedsOne, {std::to_string(addresses.size())}));
        std::string name;
        SplitOutputPath(o.output, o.folder, &folder, &name);
        if (name.empty() || HoldsControl(name) || !platform::FileNameForSystem(Utf8ToCp936(name), &settings.fileName))
            return UsageError(Text(Msg::kBadOutputName, {name}));
    }

    if (!o.caFile.empty() && !platform::TrustExtraCaFile(o.caFile))
        return UsageError(Text(Msg::kCannotReadCa, {o.caFile}));

    if (!platform::FolderPathFromUtf8(folder, &settings.folder))
        return UsageError(Text(Msg::kBadFolderName, {folder}));
    if (!addresses.empty() && !platform::MakeFolders(settings.folder)) {
        platform::WriteText(Stream::kErr, Text(Msg::kCannotCreateFolder, {folder}));
        return kExitFailed;
    }
    settings.mediaHost = o.mediaHost.empty() ? QZLN_MEDIA_HOST : o.mediaHost;
    settings.connections = o.connections;
    settings.rename = o.rename;
    settings.noContinue = o.noContinue;
    settings.finishInGroups = addresses.size() > 1;
    settings.interrupted = &interrupted;
    ApplyPoliteness(o.polite, &settings);
    settings.pool = std::make_shared<engine::ConnectionPool>(static_cast<size_t>(std::max(1, o.jobs)) *
                                                             static_cast<size_t>(std::max(1, o.connections)));

    // The proxies: a variable that cannot be read is named once and left out.
    job::ProxyChoice proxies;
    std::vector<std::string> warnings;
    proxies.Setup(o.proxy, o.noProxy, platform::EnvironmentVariable, platform::SystemProxyFor, &warnings);
    for (const std::string& w : warnings)
        platform::WriteText(Stream::kErr, Text(Msg::kWarning, {Reason(w)}));
    settings.proxies = &proxies;

    // A list runs unattended: a host that cannot be reached fails the file after a few tries
    // in a row that bring nothing, instead of the window's 999 (which would hold the whole
    // list for more than an hour).
    settings.retry.maxRetries = o.polite.retry;
    // An answer cut after it brought bytes goes on from where it stopped at once.
    settings.retry.pauseAfterProgress = false;

    platform::CatchInterrupt(&interrupted);

    const auto started = std::chrono::steady_clock::now();
    const int workers = std::max(1, std::min<int>(o.jobs, static_cast<int>(addresses.size())));
    Reporter reporter(o.quiet, o.json, workers);
    job::NameClaims claims;
    std::vector<job::JobProgress> progress(static_cast<size_t>(workers));
    std::atomic<size_t> next{0};
    std::mutex doneMutex;
    std::condition_variable allDone;
    int running = workers;  // under doneMutex
    std::mutex failedMutex;
    std::vector<job::FailureKind> failed;  // under failedMutex
    auto notice = [](void* r, const job::JobResult& soFar) { static_cast<Reporter*>(r)->Start(soFar); };
    // A single file goes to the disk at once; the files of a list in groups.
    job::Finisher finisher(settings.finishInGroups ? kGatherFinished : std::chrono::milliseconds(0));

    std::vector<std::thread> threads;
    for (int w = 0; w < workers && !addresses.empty(); ++w) {
        threads.emplace_back([&, w] {
            job::JobProgress& mine = progress[static_cast<size_t>(w)];
            while (!interrupted.woken()) {
                const size_t i = next.fetch_add(1);
                if (i >= addresses.size())
                    break;
                job::JobResult r = job::RunJob(addresses[i], settings, claims, mine, notice, &reporter, checksums[i]);
                mine.End();
                auto report = [&reporter, &failedMutex, &failed](job::JobResult& done) {
                    if (done.outcome == job::Outcome::kFailed) {
                        std::lock_guard lock(failedMutex);
                        failed.push_back(done.failureKind);
                    }
                    reporter.Finish(done);
                };
                if (!r.finish.rename) {
                    report(r);
                    continue;
                }
                // The next address goes on while this file reaches the disk.
                finisher.Add(std::move(r), report);
            }
            {
                std::lock_guard lock(doneMutex);
                --running;
            }
            allDone.notify_one();
        });
    }
    // The live lines ten times a second while there are any to draw, until the last worker is
    // done; without them the thread only waits for that.
    for (std::unique_lock lock(doneMutex); !threads.empty() && running > 0;) {
        if (!reporter.live()) {
            allDone.wait(lock, [&] { return running == 0; });
            break;
        }
        lock.unlock();
        reporter.Tick(progress);
        lock.lock();
        allDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
    }
    for (std::thread& t : threads)
        t.join();
    finisher.Wait();
    reporter.Close();
    if (addresses.size() > 1)
        reporter.Summarize(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (interrupted.woken())
        return kExitInterrupted;
    return ExitStatusOf(failed);
}

}  // namespace cli
