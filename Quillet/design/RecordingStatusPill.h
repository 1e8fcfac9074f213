#pragma once

#include "BrevaneColorPair.h"
#include "RecordingStatusOverride.h"

#include <BrevaneModel/RecordingStatus.h>

#include <QWidget>

#include <optional>

class BrevaneSpinner;
class QPainter;
class BrevaneText;

// The capsule that tells where a recording stands: its stored status, or the live state the project
// window supplies in its place (a run's progress, or the mark of a run that was cut off).
class RecordingStatusPill : public QWidget
{
    Q_OBJECT

public:
    using Override = RecordingStatusOverride;

    explicit RecordingStatusPill(RecordingStatus status, std::optional<Override> override = std::nullopt,
                                 QWidget *parent = nullptr);

    void setState(RecordingStatus status, std::optional<Override> override);
    RecordingStatus status() const { return m_status; }
    const std::optional<Override> &statusOverride() const { return m_override; }

    QString label() const;
    bool showsSpinner() const;
    BrevaneColorPair colour() const;

    static QString labelFor(RecordingStatus status, const std::optional<Override> &override);
    static bool showsSpinnerFor(RecordingStatus status, const std::optional<Override> &override);
    static BrevaneColorPair colourFor(RecordingStatus status, const std::optional<Override> &override);

    QSize minimumSizeHint() const override;

    // The same capsule drawn by a list's delegate (a sidebar row), where a widget per row would be too heavy.
    // `spinnerAngle` turns the spinner of a running state; the caller repaints to animate it.
    static QSize sizeFor(RecordingStatus status, const std::optional<Override> &override);
    static void paint(QPainter &painter, const QRect &rect, RecordingStatus status,
                      const std::optional<Override> &override, int spinnerAngle);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    RecordingStatus m_status;
    std::optional<Override> m_override;
    QWidget *m_dot;
    BrevaneSpinner *m_spinner;
    BrevaneText *m_label;
};
