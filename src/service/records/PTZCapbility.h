#pragma once

// What a channel's PTZ camera can do; read and written whole, by value.
struct PTZCapbility {
    bool pan = false;
    bool tilt = false;
    bool zoom = false;
    bool focus = false;
    bool preset = false;
    bool home = false;
    bool setPose = false;
    bool tracking = false;
    bool continuousMove = false;
    bool continuousMoveX = false;

    bool operator==(const PTZCapbility &) const = default;
};
