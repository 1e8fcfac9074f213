/*
 * Keeps the highlight in step with rows that are worked out afresh from the query and codes on
 * each call, and turns a commit into one of two callbacks.
 */
#include "QuickCodePaletteModel.h"

#include <algorithm>

QuickCodePaletteModel::QuickCodePaletteModel(QList<Code> codes, QSet<QUuid> appliedCodeIds, Apply onApply,
                                             Create onCreate)
    : m_codes(std::move(codes))
    , m_applied(std::move(appliedCodeIds))
    , m_onApply(std::move(onApply))
    , m_onCreate(std::move(onCreate))
{ }

void QuickCodePaletteModel::setInputs(QList<Code> codes, QSet<QUuid> appliedCodeIds)
{
    m_codes = std::move(codes);
    m_applied = std::move(appliedCodeIds);
}

void QuickCodePaletteModel::setQuery(const QString &query)
{
    m_query = query;
    m_highlighted = 0;
}

void QuickCodePaletteModel::move(int step)
{
    const qsizetype count = items().size();
    // With no rows the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (count == 0)
        return;
    m_highlighted = std::clamp<qsizetype>(m_highlighted + step, 0, count - 1);
}

bool QuickCodePaletteModel::commit(bool thenNextLine)
{
    const QList<QuickCode::Item> rows = items();
    // setInputs() leaves the highlight alone, so it can point past a shorter list.
    if (m_highlighted < 0 || m_highlighted >= rows.size())
        return false;
    const QuickCode::Item &row = rows.at(m_highlighted);
    if (const Code *code = std::get_if<Code>(&row))
        m_onApply(*code, thenNextLine);
    else
        m_onCreate(std::get<QuickCode::Create>(row).name, thenNextLine);
    return true;
}
