/*
 * Turns lines of text into named numeric series for plotting and exports them as CSV. A line is
 * split into fields, each number paired with the label before it, and the result becomes one
 * sample across the series. The series share one ring layout: the same slot in each belongs to the
 * same line, and NaN marks a series the line did not mention. Readers go through At, which maps
 * age to slot and hides the NaN.
 */
#include "serial/plot_data.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

bool IsSeparator(char c) {
    return c == ',' || c == ';' || c == '\t' || c == ' ' || c == '\r' || c == '\n';
}

// The whole of text as a finite decimal number.
std::optional<double> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars takes no leading plus, so "+5" must lose it first.
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                          text.front() == '-' || text.front() == '.'))
        return std::nullopt;
    double v = 0;
    const auto r =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Trailing text rejects the whole field, so "21.5C" is no number; "1e999" fails as out of
    // range and "-inf" as not finite.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A label: letters, digits and '_' that start with no digit ("t", "temp1").
bool IsName(std::string_view s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    // Bytes from 0x80 up pass, so UTF-8 labels work.
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' &&
            static_cast<unsigned char>(c) < 0x80)
            return false;
    return true;
}

}  // namespace

// Values come back in line order, unlabelled ones with an empty name. "t = 21.5" goes through
// three fields: "t" is kept in word, "=" moves it to pending, and the number takes it. "12:30:05"
// gives nothing, since "12" is no name and the whole is no number.
std::vector<TPlotValue> ParsePlotLine(std::string_view line) {
    std::vector<TPlotValue> values;
    std::string pending;    // a label waiting for its number: "t=", "t:", "t ="
    std::string_view word;  // the word just before, which "=" or ":" makes a label
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && IsSeparator(line[i])) ++i;
        size_t end = i;
        while (end < line.size() && !IsSeparator(line[end])) ++end;
        const std::string_view f = line.substr(i, end - i);
        i = end;
        if (f.empty()) break;
        if (f == "=" || f == ":") {
            pending = IsName(word) ? std::string(word) : std::string();
            word = {};
            continue;
        }
        if (const size_t at = f.find_first_of("=:");
            at != std::string_view::npos && IsName(f.substr(0, at))) {
            const std::string_view name = f.substr(0, at), rest = f.substr(at + 1);
            word = {};
            if (rest.empty()) {
                pending = std::string(name);
            } else {
                if (const auto v = Number(rest)) values.push_back({std::string(name), *v});
                pending.clear();
            }
            continue;
        }
        if (const auto v = Number(f)) {
            values.push_back({pending, *v});
            word = {};
        } else {
            word = f;  // text, or the label of what follows "=" or ":"
        }
        // A label serves just the next field, so in "t= 5 7" the 7 has no name.
        pending.clear();
    }
    return values;
}

size_t TPlotData::SeriesFor(const std::string& name) {
    for (size_t i = 0; i < All.size(); ++i)
        if (All[i].Name == name) return i;
    // MaxSeries is no valid index and tells the caller there is no room.
    if (All.size() == MaxSeries) return MaxSeries;
    TSeries s;
    s.Name = name;
    // Earlier samples had no value of it.
    s.Ring.assign(All.empty() ? Kept : All.front().Ring.size(), NoValue);
    All.push_back(std::move(s));
    return All.size() - 1;
}

bool TPlotData::AddLine(std::string_view line) {
    const std::vector<TPlotValue> values = ParsePlotLine(line);
    if (values.empty()) return false;
    std::vector<double> sample(MaxSeries, NoValue);
    size_t bare = 0;
    bool any = false;
    for (const TPlotValue& v : values) {
        // Unnamed values are numbered by their place among the unnamed: "t=5 7" fills "t" and "1".
        const std::string name = v.Name.empty() ? std::to_string(++bare) : v.Name;
        const size_t s = SeriesFor(name);
        if (s == MaxSeries) continue;  // a seventh series is not plotted
        // When a name repeats in one line, the last value wins.
        sample[s] = v.Value;
        any = true;
    }
    if (!any) return false;
    // The ring grows to MaxSamples slots, then the oldest slot takes the
    // new sample; every series has the same slots.
    size_t slot;
    if (Kept < MaxSamples) {
        slot = (Start + Kept) % MaxSamples;
        if (All.front().Ring.size() <= slot)
            for (TSeries& s : All) s.Ring.resize(slot + 1, NoValue);
        ++Kept;
    } else {
        slot = Start;
        Start = (Start + 1) % MaxSamples;
    }
    // Series absent from the line get NaN too; otherwise a reused slot would show its old value as
    // new.
    for (size_t s = 0; s < All.size(); ++s) All[s].Ring[slot] = sample[s];
    ++Added;
    return true;
}

void TPlotData::Clear() {
    All.clear();
    Kept = Start = 0;
    Added = 0;
}

// Index 0 is the oldest sample. Once a full ring has overwritten slot 0, Start is 1 and index 0
// reads slot 1.
std::optional<double> TPlotData::At(size_t series, size_t i) const {
    if (series >= All.size() || i >= Kept) return std::nullopt;
    const double v = All[series].Ring[(Start + i) % MaxSamples];
    if (std::isnan(v)) return std::nullopt;
    return v;
}

TPlotData::TStats TPlotData::Stats(size_t series) const {
    TStats st;
    for (size_t i = 0; i < Kept; ++i) {
        const auto v = At(series, i);
        if (!v) continue;
        if (!st.Any) {
            st.Min = st.Max = *v;
            st.Any = true;
        }
        st.Min = std::min(st.Min, *v);
        st.Max = std::max(st.Max, *v);
        // Samples run oldest to newest, so Last ends as the newest value present, even if later
        // samples have gaps.
        st.Last = *v;
    }
    return st;
}

std::string TPlotData::Csv() const {
    std::string out;
    for (size_t s = 0; s < All.size(); ++s) out += (s ? "," : "") + All[s].Name;
    out += '\n';
    char buf[32];
    for (size_t i = 0; i < Kept; ++i) {
        for (size_t s = 0; s < All.size(); ++s) {
            if (s) out += ',';
            // A gap leaves its cell empty, as in "1,,3", so the columns stay aligned.
            if (const auto v = At(s, i)) {
                std::snprintf(buf, sizeof buf, "%.10g", *v);
                out += buf;
            }
        }
        out += '\n';
    }
    return out;
}

bool WritePlotCsv(const std::string& path, const std::string& csv, std::string& error) {
    // Cleared so that an older error is not reported as the reason here.
    errno = 0;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(csv.data(), static_cast<std::streamsize>(csv.size()));
    // Closing flushes the buffer, so a late write error, such as a full disk, still shows in the
    // stream state.
    if (f) f.close();
    if (f) return true;
    error = errno ? std::strerror(errno) : "the file could not be written";
    return false;
}
