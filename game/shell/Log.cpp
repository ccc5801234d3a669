#include "game/shell/Log.h"

#include <ostream>

namespace dl2 {

TLogForm::TLogForm() {
    // FormCreate: verbose until the main form decides otherwise, design-time text removed.
    VerboseFlag = true;
    ClearLog();
}

void TLogForm::AddLine(const std::string& text) {
    lines_.push_back(text);
    if (echo_) *echo_ << text << '\n' << std::flush;
    if (view_) view_->LinesChanged();
}

void TLogForm::AddDetail(const std::string& text) {
    if (VerboseFlag) AddLine(text);
}

void TLogForm::ClearLog() {
    lines_.clear();
    if (view_) view_->LinesChanged();
}

void TLogForm::Show() {
    if (view_) view_->Show();
}

void TLogForm::Button1Click() {
    if (view_) view_->Hide();
}

}  // namespace dl2
