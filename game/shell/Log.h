#pragma once
// The running log: every line the game writes about what it loads, misses and does. Never written
// to a file; shown in its own window on F2 in developer mode.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Platform.h"

namespace dl2 {

class TLogForm : public ILog {
public:
    TLogForm();

    void AddLine(const std::string& text) override;
    void AddDetail(const std::string& text) override;
    bool Verbose() const override { return VerboseFlag; }
    void ClearLog();

    // The window, when there is a display; the log works without one.
    void AttachView(ILogView* view) { view_ = view; }
    void Show();
    void Button1Click();  // "Hide"
    bool Visible() const { return view_ && view_->IsVisible(); }

    // Echo of every recorded line, for people who script the game.
    void EchoTo(std::ostream* out) { echo_ = out; }

    const std::vector<std::string>& Lines() const { return lines_; }
    bool VerboseFlag = true;

private:
    std::vector<std::string> lines_;
    ILogView* view_ = nullptr;
    std::ostream* echo_ = nullptr;
};

}  // namespace dl2
