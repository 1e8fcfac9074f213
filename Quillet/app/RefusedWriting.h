#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

// What the researcher was told about writing the store refused, by the id of what it edits. Refused writing stays
// pending and is tried again: at the next edit, at a switch, as the screen goes, on the next visit, before the
// project closes. While the same writing is refused for the same reason there is nothing new to say (the editor
// reads "Not saved"), so one refusal makes one alert, not one for every try. Changed writing refused again, or a
// refusal for another reason, is news; a save of the item that goes through ends it.
//
// It is kept with the writing the store refused (see KeptDrafts), so a screen that takes the writing back on a
// later visit knows what was already said about it. `Draft` is what the editor saves, compared whole.
template<typename Draft> class RefusedWriting
{
public:
    // True when the refusal to store `draft` (the writing of `id`) with `message` is to be reported; it is then the
    // one that stands for `id`.
    bool isNews(const QUuid &id, const Draft &draft, const QString &message)
    {
        const auto told = m_told.constFind(id);
        if (told != m_told.cend() && told->message == message && told->draft == draft)
            return false;
        m_told.insert(id, Told { draft, message });
        return true;
    }
    // The store took a save of `id`'s writing.
    void end(const QUuid &id) { m_told.remove(id); }

private:
    struct Told
    {
        Draft draft;
        QString message;
    };

    QHash<QUuid, Told> m_told;
};
