#pragma once

// A byte that no list text holds: a control character other than tab, CR and LF, or DEL.
inline bool isControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f;
}
