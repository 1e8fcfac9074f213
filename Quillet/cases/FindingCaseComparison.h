#pragma once

#include <QScrollArea>

#include <functional>
#include <optional>

class FindingComparisonState;
class QUuid;

// One finding across every interview: the hero, the reading of the terrain and the case ledger whose rows open
// each case's cited excerpt. Draws its state and forwards presses; rebuilt whenever the state changes.
class FindingCaseComparison : public QScrollArea
{
    Q_OBJECT

public:
    FindingCaseComparison(FindingComparisonState &state,
                          std::function<void(const QUuid &, const std::optional<QUuid> &)> onOpenMaterial,
                          QWidget *parent = nullptr);

    FindingComparisonState &state() const { return m_state; }

private:
    void rebuild();

    FindingComparisonState &m_state;
    std::function<void(const QUuid &, const std::optional<QUuid> &)> m_onOpenMaterial;
};
