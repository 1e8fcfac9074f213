#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

// The "About Quillet" window: icon, name, version and build, the local-first promise, the maker's links,
// the acknowledgements of what the application is built on, and the copyright line. It reads nothing
// from a project and keeps no state.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    using UrlOpener = std::function<void(const QUrl &)>;

    // opener receives the address of a clicked link; by default the desktop opens it.
    explicit AboutView(UrlOpener opener = {}, QWidget *parent = nullptr);

    // Shows the one About window, creating it on first use and bringing it to the front afterwards.
    static AboutView *showAbout();

    // "Version <short version> (<build>)" with the stand-ins for a missing value.
    static QString versionLine(const QString &shortVersion, const QString &build);
    // The application's short version ("0.0.0" when unset) and build number ("0" when unset).
    static QString shortVersion();
    static QString buildNumber();
    static QString creditsText();

    static QUrl websiteUrl();
    static QUrl privacyUrl();
    static QUrl contactUrl();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    QLabel *addLink(const QString &title, const QUrl &url, class QHBoxLayout *row);

    UrlOpener m_opener;
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_tagline = nullptr;
    QLabel *m_acknowledgementsTitle = nullptr;
    QLabel *m_credits = nullptr;
    QLabel *m_copyright = nullptr;
    QWidget *m_divider = nullptr;
    bool m_isApplyingColours = false;
};
