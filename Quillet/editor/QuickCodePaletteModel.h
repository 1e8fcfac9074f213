#pragma once

#include <BrevaneModel/QuickCode.h>

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// The quick-code palette without its panel: the typed query, the ranked rows and the highlighted one. It knows
// nothing of the editor; applying and creating go out through the two callbacks.
class QuickCodePaletteModel
{
public:
    using Apply = std::function<void(const Code &code, bool thenNextLine)>;
    using Create = std::function<void(const QString &name, bool thenNextLine)>;

    QuickCodePaletteModel(QList<Code> codes, QSet<QUuid> appliedCodeIds, Apply onApply, Create onCreate);

    const QList<Code> &codes() const { return m_codes; }
    const QSet<QUuid> &appliedCodeIds() const { return m_applied; }
    void setInputs(QList<Code> codes, QSet<QUuid> appliedCodeIds);

    const QString &query() const { return m_query; }
    // Typing returns the highlight to the first row.
    void setQuery(const QString &query);
    QList<QuickCode::Item> items() const { return QuickCode::items(m_query, m_codes); }
    qsizetype highlighted() const { return m_highlighted; }
    void setHighlighted(qsizetype row) { m_highlighted = row; }
    // Moves the highlight without wrapping.
    void move(int step);
    // Acts on the highlighted row; false when there is none.
    bool commit(bool thenNextLine);

private:
    QList<Code> m_codes;
    QSet<QUuid> m_applied;
    Apply m_onApply;
    Create m_onCreate;
    QString m_query;
    qsizetype m_highlighted = 0;
};
