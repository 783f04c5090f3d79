#pragma once
// The few things the core needs from whoever runs it: showing a message,
// asking OK/Cancel, the user's cancel request and the background-task hook.
// The application implements them with Qt; tests use RecordingServices; the
// harness prints messages to stderr.
#include <string>
#include <vector>

namespace tarsivel {

class Services {
public:
    virtual ~Services() = default;
    // A modal message box with one OK button.
    virtual void showMessage(const std::string& text) = 0;
    // A modal question with OK and Cancel (stop icon). True means OK.
    virtual bool askOkCancel(const std::string& text) = 0;
    // Polls the user's cancel request (Escape / Ctrl+. during a long run).
    virtual bool cancelRequested() = 0;
    // The background-task hook, called once per pass of every long loop.
    // Implementations must keep it cheap; the app throttles event processing.
    virtual void backgroundTask() = 0;
    // The system alert sound.
    virtual void beep() {}
};

// Prints "message: TEXT" per message to stderr; answers questions with a fixed
// answer; never cancels.
class StderrServices : public Services {
public:
    explicit StderrServices(bool answerOk = false) : answerOk_(answerOk) {}
    void showMessage(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;
    bool cancelRequested() override { return false; }
    void backgroundTask() override {}
    void setAnswer(bool ok) { answerOk_ = ok; }
private:
    bool answerOk_;
};

// Keeps every message and question in order; can request a cancel after a
// given number of polls.
class RecordingServices : public Services {
public:
    std::vector<std::string> messages;   // messages and questions, in order
    std::vector<std::string> questions;  // questions only
    bool answerOk = false;
    long cancelAfterPolls = -1;          // -1: never; k: the (k+1)-th poll and later say yes
    long polls = 0;
    long backgroundCalls = 0;
    int beeps = 0;

    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askOkCancel(const std::string& text) override {
        messages.push_back(text);
        questions.push_back(text);
        return answerOk;
    }
    bool cancelRequested() override {
        bool c = cancelAfterPolls >= 0 && polls >= cancelAfterPolls;
        ++polls;
        return c;
    }
    void backgroundTask() override { ++backgroundCalls; }
    void beep() override { ++beeps; }
};

// The services in force. Defaults to a StderrServices that answers Cancel.
Services& services();
// Installs s (not owned); nullptr restores the default.
void setServices(Services* s);

// Installs services for the lifetime of the object, then restores the previous.
class ScopedServices {
public:
    explicit ScopedServices(Services& s);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;
private:
    Services* previous_;
};

// Shorthands used throughout the core.
inline void showMessage(const std::string& text) { services().showMessage(text); }
inline void backgroundTask() { services().backgroundTask(); }
inline bool cancelRequested() { return services().cancelRequested(); }

} // namespace tarsivel
