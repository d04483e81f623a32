/*
 * Parses the three HTTP-date forms into Unix seconds and formats Unix seconds as an IMF-fixdate.
 * ParseHttpDate tries each form's parser in turn over Reader, a cursor that moves only on a match.
 * The parser that matches fills Fields with a 0-based month index. ParseHttpDate then checks the
 * ranges and converts through DaysFromCivil. FormatHttpDate runs the inverse, civil-from-days, and
 * adds the weekday.
 */
#include "engine/http_date.h"

#include <cstdio>
#include <string>

namespace engine {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // The year is shifted to start in March, so February and its leap day come last. An era is 400
    // years, or 146097 days, and every era has the same layout, so flooring the era makes negative
    // years work. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int64_t y, int m) {
    static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1 to 12. For example, 1900 is not a leap year (divisible by 100 but not by 400),
    // while 2000 is.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDaysIn[m - 1];
}

// A cursor over the text that takes exact pieces.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    // Near the end of the text, substr returns fewer bytes than `lit`, so the comparison fails and
    // the position stays.
    bool Lit(std::string_view lit) {
        if (s_.substr(pos_, lit.size()) != lit)
            return false;
        pos_ += lit.size();
        return true;
    }
    // Reads exactly `n` digits at a fixed width. On failure neither the position nor `*value`
    // changes, so the caller can try another alternative at the same place.
    bool Digits(size_t n, int* value) {
        if (pos_ + n > s_.size())
            return false;
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s_[pos_ + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        pos_ += n;
        *value = v;
        return true;
    }
    bool OneOf(const char* const* names, int count, int* index) {
        // The longest match first, so "Sunday" is not read as "Sun".
        int best = -1;
        size_t bestLength = 0;
        for (int i = 0; i < count; ++i) {
            std::string_view name(names[i]);
            if (name.size() > bestLength && s_.substr(pos_, name.size()) == name) {
                best = i;
                bestLength = name.size();
            }
        }
        if (best < 0)
            return false;
        pos_ += bestLength;
        *index = best;
        return true;
    }
    bool Time(int* h, int* m, int* s) { return Digits(2, h) && Lit(":") && Digits(2, m) && Lit(":") && Digits(2, s); }
    bool AtEnd() const { return pos_ == s_.size(); }

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

struct Fields {
    int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The year is stored only after the whole text has matched, through the comma expression, because
// Digits writes an int and Fields holds an int64_t.
bool Imf(std::string_view text, Fields* f) {
    Reader r(text);
    int dayName, year;
    return r.OneOf(kDays, 7, &dayName) && r.Lit(", ") && r.Digits(2, &f->day) && r.Lit(" ") &&
           r.OneOf(kMonths, 12, &f->month) && r.Lit(" ") && r.Digits(4, &year) && r.Lit(" ") &&
           r.Time(&f->hour, &f->minute, &f->second) && r.Lit(" GMT") && r.AtEnd() && (f->year = year, true);
}

bool Rfc850(std::string_view text, int64_t nowUnix, Fields* f) {
    Reader r(text);
    int dayName, yy;
    if (!(r.OneOf(kLongDays, 7, &dayName) && r.Lit(", ") && r.Digits(2, &f->day) && r.Lit("-") &&
          r.OneOf(kMonths, 12, &f->month) && r.Lit("-") && r.Digits(2, &yy) && r.Lit(" ") &&
          r.Time(&f->hour, &f->minute, &f->second) && r.Lit(" GMT") && r.AtEnd()))
        return false;
    // RFC 9110: a year more than 50 years in the future is the most recent past one with
    // the same last two digits.
    const int64_t nowYear = 1970 + nowUnix / 31556952;
    // nowYear is approximate: it divides by the mean Gregorian year of 31556952 seconds. With
    // nowYear 2024, yy 94 first gives 2094, which is above 2074, so it becomes 1994; yy 30 stays
    // 2030.
    int64_t year = nowYear - nowYear % 100 + yy;
    if (year > nowYear + 50)
        year -= 100;
    f->year = year;
    return true;
}

bool Asctime(std::string_view text, Fields* f) {
    Reader r(text);
    int dayName, year;
    if (!(r.OneOf(kDays, 7, &dayName) && r.Lit(" ") && r.OneOf(kMonths, 12, &f->month) && r.Lit(" ")))
        return false;
    // asctime pads a one-digit day with a space. "Nov  6" takes the second space and reads one
    // digit; "Nov 16" fails Lit, which consumes nothing, and reads two digits.
    if (!(r.Lit(" ") ? r.Digits(1, &f->day) : r.Digits(2, &f->day)))
        return false;
    if (!(r.Lit(" ") && r.Time(&f->hour, &f->minute, &f->second) && r.Lit(" ") && r.Digits(4, &year) && r.AtEnd()))
        return false;
    f->year = year;
    return true;
}

}  // namespace

std::optional<int64_t> ParseHttpDate(std::string_view text, int64_t nowUnix) {
    Fields f;
    // The forms are tried in order. A parser that fails partway may leave some fields set, but a
    // later one that matches writes every field checked below.
    if (!Imf(text, &f) && !Rfc850(text, nowUnix, &f) && !Asctime(text, &f))
        return std::nullopt;
    ++f.month;  // from the index of its name
    // A leap second (60) is read as the next second's start.
    if (f.day < 1 || f.day > DaysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 60)
        return std::nullopt;
    // Every field has passed its range check, so the time of day adds at most 86400 seconds,
    // counting a leap second.
    return DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

std::string FormatHttpDate(int64_t unix) {
    // Division truncates toward zero, so times before 1970 give a negative remainder; borrowing a
    // day moves it into 0..86399. For example, -1 becomes day -1 at 86399, which is 1969-12-31
    // 23:59:59.
    int64_t days = unix / 86400, rest = unix % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil from days (the inverse of DaysFromCivil).
    const int64_t z = days + 719468;
    // z counts days from a March-first epoch, and era floors toward negative infinity. yoe removes
    // the leap days inside the era. mp is the month counted from March; it becomes 1..12 in m, and
    // January and February belong to the following year.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    // days % 7 lies in -6..6, so adding 11 keeps the operand positive. For example, day -1 gives
    // 10 % 7 = 3, which is Wednesday.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    char out[40];
    int n = std::snprintf(out, sizeof out, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[weekday], d, kMonths[m - 1],
                          static_cast<long long>(y), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                          static_cast<int>(rest % 60));
    // A negative result from snprintf is an encoding error, and it yields the empty string.
    return n < 0 ? std::string() : std::string(out, static_cast<size_t>(n));
}

}  // namespace engine
