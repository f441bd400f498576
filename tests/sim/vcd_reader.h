// A small reader of Value Change Dumps for the tests: the variables, and
// every change of each as (time, value), with the format's rules checked
// on the way (definitions ended before the first time, times rising,
// identifiers of printable characters, every change of a declared one).
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

struct TVcd {
    struct TChange {
        uint64_t Time;
        std::string Value;  // "0", "1", "z", "x", or the bits of a vector ("01101000")
        bool operator==(const TChange&) const = default;
    };
    struct TVar {
        std::string Type;  // wire, reg
        int Width = 0;
        std::string Name;
        std::vector<TChange> Changes;
    };
    std::string Timescale;
    std::string Scope;
    std::map<std::string, TVar> Vars;  // by identifier
    std::string Error;                 // the first rule broken; empty when none

    // The variable of that name; null when there is none.
    const TVar* Named(const std::string& name) const {
        for (const auto& [id, v] : Vars)
            if (v.Name == name) return &v;
        return nullptr;
    }

    static TVcd Read(const std::string& text) {
        TVcd vcd;
        std::istringstream in(text);
        std::string word;
        bool defined = false, dumping = false, timed = false;
        uint64_t now = 0;
        auto fail = [&](const std::string& why) {
            if (vcd.Error.empty()) vcd.Error = why;
        };
        // The words of a $keyword ... $end block.
        auto block = [&]() {
            std::vector<std::string> words;
            std::string w;
            while (in >> w && w != "$end") words.push_back(w);
            if (w != "$end") fail("a block without $end");
            return words;
        };
        auto change = [&](const std::string& id, const std::string& value) {
            auto it = vcd.Vars.find(id);
            if (it == vcd.Vars.end()) return fail("a change of an undeclared id " + id);
            if (!timed) return fail("a change before the first time");
            it->second.Changes.push_back({now, value});
        };
        while (in >> word) {
            if (word == "$timescale") {
                const auto w = block();
                for (const auto& s : w) vcd.Timescale += (vcd.Timescale.empty() ? "" : " ") + s;
            } else if (word == "$scope") {
                const auto w = block();
                if (w.size() == 2) vcd.Scope = w[0] + " " + w[1];
            } else if (word == "$var") {
                const auto w = block();
                if (defined) fail("$var after $enddefinitions");
                if (w.size() != 4) {
                    fail("a $var of other than four words");
                    continue;
                }
                for (char c : w[2])
                    if (c < 33 || c > 126) fail("an identifier of unprintable characters");
                // Legal, but what a careless reader takes for a time or a keyword.
                if (w[2][0] == '#' || w[2][0] == '$') fail("an identifier that looks like a time");
                if (vcd.Vars.count(w[2])) fail("an identifier declared twice: " + w[2]);
                vcd.Vars[w[2]] = {w[0], std::stoi(w[1]), w[3], {}};
            } else if (word == "$enddefinitions") {
                block();
                defined = true;
            } else if (word == "$dumpvars") {
                dumping = true;
            } else if (word == "$end" && dumping) {
                dumping = false;
            } else if (word[0] == '$') {
                block();  // $comment, $upscope, $date, $version
            } else if (word[0] == '#') {
                if (!defined) fail("a time before $enddefinitions");
                const uint64_t t = std::stoull(word.substr(1));
                if (timed && t <= now) fail("time " + word + " does not rise");
                now = t;
                timed = true;
            } else if (word[0] == 'b' || word[0] == 'B') {
                std::string id;
                in >> id;
                change(id, word.substr(1));
            } else if (std::string("01xXzZ").find(word[0]) != std::string::npos) {
                change(word.substr(1), word.substr(0, 1));
            } else {
                fail("a word the format does not have: " + word);
            }
        }
        if (!defined) fail("no $enddefinitions");
        return vcd;
    }
};
