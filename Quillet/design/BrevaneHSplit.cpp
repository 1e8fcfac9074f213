#include "BrevaneHSplit.h"

#include "BrevaneColor.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

#include <cmath>

namespace {
constexpr int hitStripHalfWidth = 4;
}

// The hit strip: draws the 1 px hairline in its middle, takes hover and drags over its whole width.
class BrevaneHSplitDivider : public QWidget
{
public:
    explicit BrevaneHSplitDivider(BrevaneHSplit *split)
        : QWidget(split)
        , m_split(split)
    {
        setAccessibleName(BrevaneHSplit::tr("Resize sidebar"));
        setMouseTracking(true);
    }

    // Called by the split's destructor: QWidget's destructor, which runs after it, hides the children and so
    // sends this strip a hide event when the split is no longer a BrevaneHSplit.
    void detach() { m_split = nullptr; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(hitStripHalfWidth, 0, 1, height()), BrevaneColor::paperLine().current());
    }

    void enterEvent(QEnterEvent *) override { setHovering(true); }
    void leaveEvent(QEvent *) override { setHovering(false); }
    void hideEvent(QHideEvent *) override { setHovering(false); }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_split)
            return;
        m_pressGlobalX = event->globalPosition().x();
        m_isDragging = false;
        // The total width as laid out when the drag begins: the start width is the rail as seen then.
        m_totalWidthAtPress = m_split->width();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressGlobalX || !(event->buttons() & Qt::LeftButton) || !m_split)
            return;
        // Global positions: the strip moves with the drag, its own coordinates would chase it.
        const double translation = event->globalPosition().x() - *m_pressGlobalX;
        if (!m_isDragging && std::abs(translation) < 1.0)
            return;
        m_isDragging = true;
        m_split->m_geometry.dragChanged(translation, m_totalWidthAtPress);
        m_split->layoutPanes();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (m_isDragging && m_split)
            m_split->dragEnded();
        m_pressGlobalX.reset();
        m_isDragging = false;
    }

private:
    void setHovering(bool isOver)
    {
        if (m_split)
            m_split->setHovering(isOver);
    }

    BrevaneHSplit *m_split;
    std::optional<double> m_pressGlobalX;
    double m_totalWidthAtPress = 0;
    bool m_isDragging = false;
};

BrevaneHSplit::BrevaneHSplit(double railMin, double railMax, double detailMin, double initialRailWidth, QWidget *rail,
                             QWidget *detail, QWidget *parent)
    : QWidget(parent)
    , m_geometry(railMin, railMax, detailMin, initialRailWidth)
    , m_rail(rail)
    , m_detail(detail)
{
    m_rail->setParent(this);
    m_detail->setParent(this);
    m_divider = new BrevaneHSplitDivider(this);
    m_divider->raise();
}

void BrevaneHSplit::rememberRailWidth(const QString &settingsKey)
{
    m_railWidthKey = QStringLiteral("layout/") + settingsKey;
    bool isNumber = false;
    const double stored = QSettings().value(m_railWidthKey).toDouble(&isNumber);
    if (isNumber && stored > 0) {
        m_geometry = BrevaneHSplitGeometry(m_geometry.railMin(), m_geometry.railMax(), m_geometry.detailMin(), stored);
        layoutPanes();
    }
}

void BrevaneHSplit::dragEnded()
{
    m_geometry.dragEnded();
    if (!m_railWidthKey.isEmpty())
        QSettings().setValue(m_railWidthKey, m_geometry.railWidth());
}

BrevaneHSplit::~BrevaneHSplit()
{
    // A split removed while the pointer rests on its divider must not leave the resize cursor behind.
    setHovering(false);
    m_divider->detach();
}

void BrevaneHSplit::setHovering(bool isOver)
{
    switch (m_geometry.setOverDivider(isOver)) {
    case BrevaneHSplitGeometry::CursorChange::push:
        QGuiApplication::setOverrideCursor(Qt::SplitHCursor);
        break;
    case BrevaneHSplitGeometry::CursorChange::pop:
        QGuiApplication::restoreOverrideCursor();
        break;
    case BrevaneHSplitGeometry::CursorChange::none:
        break;
    }
}

QWidget *BrevaneHSplit::divider() const
{
    return m_divider;
}

QSize BrevaneHSplit::minimumSizeHint() const
{
    // Only reported, not enforced: layouts keep the split at least this wide, while a screen that cannot give it
    // that much (a small screen) may lay it out narrower, and then the rail stays at its minimum and the detail
    // pane takes what is left, wrapping, rather than the split reaching past the window's edge.
    return { int(std::ceil(m_geometry.minimumTotalWidth())), 0 };
}

QSize BrevaneHSplit::sizeHint() const
{
    return { int(std::ceil(m_geometry.railWidth() + 1 + m_geometry.detailMin())), 400 };
}

void BrevaneHSplit::resizeEvent(QResizeEvent *)
{
    layoutPanes();
}

void BrevaneHSplit::layoutPanes()
{
    const double total = width();
    const int railWidth = int(std::lround(m_geometry.visibleRailWidth(total)));
    const int detailWidth = int(std::lround(m_geometry.detailWidth(total)));
    m_rail->setGeometry(0, 0, railWidth, height());
    m_detail->setGeometry(railWidth + 1, 0, detailWidth, height());
    m_divider->setGeometry(railWidth - hitStripHalfWidth, 0, 2 * hitStripHalfWidth + 1, height());
    m_divider->raise();
}
