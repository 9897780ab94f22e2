#pragma once

#include "control.h"

#include <atomic>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace tessary::widgets {

class TButton : public TControl {
public:
    TButton(std::string name, QWidget* parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;
    bool SetEvent(const std::string& event, TNotifyEvent handler) override;
    TNotifyEvent OnClick;

private:
    QPushButton* button_;
};

class TEdit : public TControl {
public:
    TEdit(std::string name, QWidget* parent);
    std::string Text() const;
    // Also from a command's work, which waits until the window has taken the text.
    void SetText(const std::string& text);
    bool ReadOnly() const;
    bool SetProperty(const Property& property) override;

private:
    QLineEdit* edit_;
};

class TLabel : public TControl {
public:
    TLabel(std::string name, QWidget* parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;
    // Sizes the label to its caption when AutoSize is on (the default).
    void Loaded() override;

private:
    QLabel* label_;
    bool autoSize_ = true;
};

class TProgressBar : public TControl {
public:
    TProgressBar(std::string name, QWidget* parent);
    int Position() const;
    // May be called from a command's work; the window shows it without the work waiting.
    void SetPosition(int position);
    bool SetProperty(const Property& property) override;

private:
    QProgressBar* bar_;
    std::atomic<int> requested_{0};  // the last position asked for, from whichever thread
};

class TGroupBox : public TControl {
public:
    TGroupBox(std::string name, QWidget* parent);
    std::string Caption() const;
    bool SetProperty(const Property& property) override;

private:
    QGroupBox* box_;
};

class TMemo : public TControl {
public:
    TMemo(std::string name, QWidget* parent);
    std::vector<std::string> Lines() const;
    bool SetProperty(const Property& property) override;

private:
    QTextEdit* memo_;
};

class TCheckBox : public TControl {
public:
    TCheckBox(std::string name, QWidget* parent);
    std::string Caption() const;
    // Read on the window's thread, also when a command's work asks.
    bool Checked() const;
    void SetChecked(bool checked);
    bool SetProperty(const Property& property) override;

private:
    QCheckBox* box_;
};

// taLeftJustify, taCenter or taRightJustify as a Qt alignment.
Qt::Alignment TextAlignment(const Property& property);

}  // namespace tessary::widgets
