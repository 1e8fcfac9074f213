#pragma once

#include "BrevaneColorPair.h"
#include "RecordingProgressChecklist.h"

#include <BrevaneModel/RecordingStatus.h>

#include <QWidget>

#include <optional>

class BrevaneSpinner;
class BrevaneText;

// The capsule that tells where a recording stands: its stored status, or the live state the project
// window supplies in its place (a run's progress, or the mark of a run that was cut off).
class RecordingStatusPill : public QWidget
{
    Q_OBJECT

public:
    class Override
    {
    public:
        enum class Kind { progress = 1, interrupted };

        static Override progress(const QString &text, std::optional<QString> detail = std::nullopt,
                                 std::optional<double> fraction = std::nullopt,
                                 std::optional<RecordingProgressChecklist> checklist = std::nullopt)
        {
            return Override(Kind::progress, text, std::move(detail), fraction, std::move(checklist));
        }
        static Override interrupted() { return Override(Kind::interrupted, {}, std::nullopt, std::nullopt, std::nullopt); }

        Kind kind() const { return m_kind; }
        const QString &text() const { return m_text; }
        const std::optional<QString> &detail() const { return m_detail; }
        const std::optional<double> &fraction() const { return m_fraction; }
        const std::optional<RecordingProgressChecklist> &checklist() const { return m_checklist; }

        bool operator==(const Override &) const = default;

    private:
        Override(Kind kind, QString text, std::optional<QString> detail, std::optional<double> fraction,
                 std::optional<RecordingProgressChecklist> checklist)
            : m_kind(kind)
            , m_text(std::move(text))
            , m_detail(std::move(detail))
            , m_fraction(fraction)
            , m_checklist(std::move(checklist))
        {
        }

        Kind m_kind;
        QString m_text;
        std::optional<QString> m_detail;
        std::optional<double> m_fraction;
        std::optional<RecordingProgressChecklist> m_checklist;
    };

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
