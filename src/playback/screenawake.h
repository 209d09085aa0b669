#pragma once

// Keeps the desktop from blanking the screen or suspending the computer while
// something plays (the session bus's screen saver or the desktop portal in the
// program; a recording fake in tests).
class ScreenAwake
{
public:
    enum class Hold
    {
        // The desktop may blank and suspend as it likes.
        None,
        // A picture plays: the screen stays on.
        Screen,
        // Sound alone plays: the computer stays up, the screen may blank.
        System
    };

    virtual ~ScreenAwake() = default;
    // Replaces the hold held before.
    virtual void hold(Hold hold) = 0;
};
