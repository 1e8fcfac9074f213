#pragma once

#include "QuestionCoverageReading.h"

#include "design/BrevaneColorPair.h"

#include <QScrollArea>

#include <functional>
#include <optional>

// One research question across every interview: the hero, the coverage reading, the counter-evidence and open
// cases sections, and the ledger of every case. It only reads what it is given.
class QuestionCaseCoverageView : public QScrollArea
{
    Q_OBJECT

public:
    QuestionCaseCoverageView(QuestionCoverageReading reading,
                             std::function<void(const QUuid &, const std::optional<QUuid> &)> onOpenMaterial,
                             QWidget *parent = nullptr);

    const QuestionCoverageReading &reading() const { return m_reading; }

private:
    QWidget *section(const QString &eyebrow, const QString &title, const QString &detail, const QString &icon,
                     const BrevaneColorPair &tint, const QList<CaseComparisonRow> &rows, bool dashed,
                     const QString &name, QWidget *parent);

    QuestionCoverageReading m_reading;
    std::function<void(const QUuid &, const std::optional<QUuid> &)> m_onOpenMaterial;
};
