#pragma once
// The advance of one text in one font, kept until either changes: measuring lays the text out (text
// shaping), which a view that places things after a label would otherwise do at every repaint.

#include <QFont>
#include <QString>

namespace norlo {

class MeasuredText {
public:
    double width(const QFont& font, const QString& text);
    // The text elided on the right to fit `room`, and its advance.
    const QString& elided(const QFont& font, const QString& text, double room);
    double elidedWidth(const QFont& font, const QString& text, double room);

private:
    void measure(const QFont& font, const QString& text, double room);

    QFont font_;
    QString text_;
    double room_ = -1; // below 0: not elided
    bool measured_ = false;
    QString shown_;
    double width_ = 0;
};

} // namespace norlo
