#pragma once
#include <string>
#include <vector>

namespace dl2 {

// Where the running log goes; the log window implements it.
class ILog {
public:
    virtual ~ILog() = default;
    virtual void AddLine(const std::string& text) = 0;
    // Recorded only in verbose (developer) mode.
    virtual void AddDetail(const std::string& text) = 0;
    virtual bool Verbose() const = 0;
};

// Collects lines in memory; for tests and tools.
class MemoryLog : public ILog {
public:
    void AddLine(const std::string& text) override { lines.push_back(text); }
    void AddDetail(const std::string& text) override {
        if (verbose) AddLine(text);
    }
    bool Verbose() const override { return verbose; }
    std::vector<std::string> lines;
    bool verbose = true;
};

}  // namespace dl2
