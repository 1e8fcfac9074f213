#pragma once

#include "FindingEvidenceSummary.h"

#include <QWidget>

class BrevaneSymbolView;
class BrevaneText;

// The "Evidence Lens" panel: the one guidance sentence, the three role counts (always all three, zero included) and
// the coverage sentence of a finding's evidence.
class FindingEvidenceLens : public QWidget
{
    Q_OBJECT

public:
    explicit FindingEvidenceLens(QWidget *parent = nullptr);

    void setSummary(const FindingEvidenceSummary &summary);
    QString sentence() const;
    QString coverage() const;
    QString symbol() const;
    QList<int> counts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneText *m_sentence;
    BrevaneSymbolView *m_symbol;
    QList<BrevaneText *> m_counts;
    BrevaneText *m_coverage;
};
