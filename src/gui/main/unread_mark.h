// UnreadMark: whether a chat line another member wrote waits unread.
#pragma once

// Owned by the GUI controller. The mark comes on with the first unread line and ends when the
// user types into the chat input; the status bar shows it. Each change is reported once: a
// second line while the mark is on, or typing while it is off, changes nothing.
class UnreadMark
{
public:
    // A line arrived: true when the mark came on now (the status bar is to show it).
    bool Set();
    // The user typed into the chat input: true when the mark ended now (observers are told).
    bool Clear();
    bool IsOn() const { return on_; }

private:
    bool on_ = false;
};
