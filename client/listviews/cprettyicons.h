#pragma once

#include "lightfigures.h"

#include <QObject>

#include <array>

// The five status lights: 0 uploads, 1 downloads, 2 incoming connections, 3 network,
// 4 outgoing connections; states 0 idle, 1 active, 2 full, 3 waiting, 4 off. A state is set
// steady or as a flash; a flash holds until the next UpdateIcons, after which the light works
// its state out from the figures. The lights' widget draws what this holds.
class cPrettyIcons : public QObject
{
    Q_OBJECT

public:
    static constexpr int Lights = 5;
    static constexpr int LightUploads = 0;
    static constexpr int LightDownloads = 1;
    static constexpr int LightIncoming = 2;
    static constexpr int LightNetwork = 3;
    static constexpr int LightOutgoing = 4;
    static constexpr int StateIdle = 0;
    static constexpr int StateActive = 1;
    static constexpr int StateFull = 2;
    static constexpr int StateWaiting = 3;
    static constexpr int StateOff = 4;

    using QObject::QObject;

    // The figures ComputeIconState reads; without them a flash simply stays.
    void setFigures(const LightFigures *figures) { m_figures = figures; }

    // A light outside 0-4 is ignored.
    void SetIconStatus(int IconNumber, int IconColor, int BlinkNumber);
    int state(int light) const;
    bool flashing(int light) const;

    int GetLeftPosition() const { return m_left; }
    void LeftPosition(int NewLeft);
    int GetTopPosition() const { return m_top; }
    void TopPosition(int NewTop);

    // The lights are drawn from the first call on.
    void InitFirstTime();
    bool enabled() const { return m_enabled; }
    // The once-a-second step: flashes end and their lights compute their state.
    void UpdateIcons();
    void ComputeIconState(int light);

signals:
    void lightsChanged();
    void positionChanged();
    // Whether at least half the configured connections are established, written to the
    // search manager each time the network light is worked out.
    void searchGoodWritten(bool good);

private:
    const LightFigures *m_figures = nullptr;
    std::array<int, Lights> m_states{};
    std::array<int, Lights> m_flashMarks{};
    int m_left = 204;
    int m_top = 4;
    bool m_enabled = false;
};
