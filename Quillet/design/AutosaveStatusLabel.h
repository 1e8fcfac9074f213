#pragma once

#include <BrevaneModel/AutosaveStatus.h>

#include <QWidget>

class BrevaneSymbolView;
class BrevaneText;

// The save indicator of an autosaving editor: a mark and a word for saved, saving and failed.
class AutosaveStatusLabel : public QWidget
{
    Q_OBJECT

public:
    explicit AutosaveStatusLabel(AutosaveStatus status = AutosaveStatus::saved, QWidget *parent = nullptr);

    AutosaveStatus status() const { return m_status; }
    void setStatus(AutosaveStatus status);

    QString text() const;
    // The symbol of the mark, empty while saving (the mark is then a plain dot).
    QString markSymbol() const;

    static QString textFor(AutosaveStatus status);

private:
    void refresh();

    AutosaveStatus m_status;
    QWidget *m_dot;
    BrevaneSymbolView *m_symbol;
    BrevaneText *m_text;
};
