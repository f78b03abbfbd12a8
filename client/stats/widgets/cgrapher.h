#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <array>

// The scrolling bandwidth graph: an off-screen picture that scrolls 11 pixels left on every
// update and draws one segment per enabled line, an optional grid, the legend's values and
// the "Max:" caption. Colours are kept as stored values (red in the lowest byte, then green,
// then blue). Whoever shows it paints picture() when changed() is raised.
class cGrapher : public QObject
{
    Q_OBJECT

public:
    // Colour indexes (GraphPart): 0..6 the lines' colours, then these two.
    static constexpr int Parts = 9;
    static constexpr int GridPart = 7;
    static constexpr int BackgroundPart = 8;
    // Line indexes (GraphLine): 0..6 the rate lines, then the grid.
    static constexpr int Lines = 8;
    static constexpr int RateLines = 7;
    static constexpr int GridLine = 7;
    static const QString DefaultColors;

    explicit cGrapher(QObject *parent = nullptr);

    bool Enabled = false;

    // The size of the picture the graph is shown in, in pixels; InitGraph and
    // ResetGraphHeight take theirs from it.
    void setPictureSize(QSize pixels) { m_box = pixels; }

    void InitGraph();
    void UpdateGraph(float newIn, float newOut, float newInDownloads, float newOutUploads);
    void ResetWidth(int newWidth);
    // A maximum of 0 keeps the scale and the caption.
    void ResetGraphHeight(float maxHeight);
    // Applies the entries up to the first that is missing or not a whole number.
    void setColors(const QString &theColors);
    QString getColors() const;
    QString getEnables() const;
    // A stored GraphEnables list: an entry that reads as false leaves its line off; true,
    // missing or unreadable switches it on.
    void applyEnables(const QString &graphEnables);
    bool LineEnables(int graphLine) const;
    void setLineEnables(int graphLine, bool enableValue);
    qint32 LineColor(int graphPart) const;
    void setLineColor(int graphPart, qint32 newColor);

    // The colour index of a line, and its colour for the legend.
    static int partOfLine(int graphLine);
    QColor legendColour(int graphLine) const;
    // The legend's value of a rate line ("--" until drawn) and the "Max:" caption.
    QString legendValue(int graphLine) const;
    QString maxCaption() const { return m_maxCaption; }

    const QImage &picture() const { return m_picture; }
    int width() const { return m_w; }
    int height() const { return m_h; }
    static QColor toColour(qint32 stored);

signals:
    // The picture or the legend changed: show them again.
    void changed();

private:
    int level(float value) const;
    // A line without its end point, clipped to the picture.
    void drawLine(QImage &image, int x1, int y1, int x2, int y2, qint32 colour) const;
    void drawHorizontalGrid(QImage &image, int toX) const;
    void drawVerticalGrid(QImage &image) const;
    void fillBackground(QImage &image) const;

    std::array<qint32, Parts> m_colours{};
    std::array<bool, Lines> m_enables{};
    std::array<float, RateLines> m_previous{};
    std::array<QString, RateLines> m_legendValues;
    int m_tick = 1;
    QImage m_picture;
    int m_w = 0;
    int m_h = 0;
    float m_scale = 0;
    QSize m_box;
    QString m_maxCaption = QStringLiteral("Max: ");
};
