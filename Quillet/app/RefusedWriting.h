#pragma once

#include <QString>

#include <optional>

// What an autosaving screen last told the researcher about writing the store refused. Refused writing stays
// pending and is tried again: at the next edit, at a switch, as the screen goes, before the project closes. While
// those tries are refused for the same reason there is nothing new to say (the editor reads "Not saved"), so one
// refusal makes one alert, not one for every try. A save that goes through ends it; a refusal for another reason
// is news.
class RefusedWriting
{
public:
    // True when a refusal with `message` is to be reported; it is then the one that stands.
    bool isNews(const QString &message)
    {
        if (m_reported == message)
            return false;
        m_reported = message;
        return true;
    }
    // The store took a save.
    void end() { m_reported.reset(); }

private:
    std::optional<QString> m_reported;
};
