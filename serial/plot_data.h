// The plotter's numbers: what a board prints, line by line, read as up to
// six series of values. A line may name its values ("t=21.5 h=40",
// "t:21.5, h:40", "Temp: 21.5 C") or give them bare ("21.5,40", "21.5\t40",
// "21.5 40"); each line with at least one number is one sample. A named
// value goes to the series of its name, a bare one to the series of its
// place among the bare values of its line ("1", "2", ...). A series that a
// line does not mention has no value in that sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPlotValue {
    std::string Name;  // empty for a bare value
    double Value = 0;

    friend bool operator==(const TPlotValue&, const TPlotValue&) = default;
};

// The values of one line, in the order they stand; none when it has no
// number (a greeting, a prompt). Numbers are decimal, with an optional sign,
// fraction and exponent; words that are no number are skipped.
std::vector<TPlotValue> ParsePlotLine(std::string_view line);

class TPlotData {
public:
    static constexpr size_t MaxSeries = 6;
    static constexpr size_t MaxSamples = 10000;

    struct TSeries {
        std::string Name;
        std::vector<double> Ring;  // MaxSamples slots once full; NaN where a sample lacks it
    };
    struct TStats {
        double Last = 0, Min = 0, Max = 0;
        bool Any = false;  // some kept sample has a value
    };

    // Reads a line; true when it gave a sample.
    bool AddLine(std::string_view line);
    void Clear();

    // Samples kept (the last MaxSamples), and ever read.
    size_t Count() const { return Kept; }
    uint64_t Total() const { return Added; }
    const std::vector<TSeries>& Series() const { return All; }
    // Sample i of the kept ones (0 the oldest); empty where it has no value.
    std::optional<double> At(size_t series, size_t i) const;
    TStats Stats(size_t series) const;
    // The kept samples as CSV: a header of the series' names, then one row
    // a sample, an empty field where a sample has no value.
    std::string Csv() const;

private:
    std::vector<TSeries> All;
    size_t Kept = 0;
    size_t Start = 0;  // ring slot of the oldest kept sample
    uint64_t Added = 0;

    size_t SeriesFor(const std::string& name);
};

// Writes csv to path (made or replaced); false with the reason when it cannot.
bool WritePlotCsv(const std::string& path, const std::string& csv, std::string& error);
