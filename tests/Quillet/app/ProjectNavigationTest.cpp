/*
 * Checks that sidebar items and project commands behave as plain values: two built separately are
 * equal when they stand for the same destination or action, and equal items hash alike, so they
 * can be kept in a set.
 */
#include <app/ProjectCommand.h>
#include <app/ProjectSidebarItem.h>

#include <QSet>

#include <gmock/gmock.h>

namespace {

TEST(ProjectSidebarItemTest, EqualityAndHashingGoByKindAndRecording)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_EQ(ProjectSidebarItem::recording(a), ProjectSidebarItem::recording(a));
    EXPECT_NE(ProjectSidebarItem::recording(a), ProjectSidebarItem::recording(b));
    EXPECT_EQ(ProjectSidebarItem::codebook(), ProjectSidebarItem::codebook());
    EXPECT_NE(ProjectSidebarItem::codebook(), ProjectSidebarItem::findings());
    EXPECT_EQ(qHash(ProjectSidebarItem::recording(a)), qHash(ProjectSidebarItem::recording(a)));
    // QSet passes a seed of its own to qHash, so equal items must agree under a nonzero seed too.
    EXPECT_EQ(qHash(ProjectSidebarItem::codebook(), 7), qHash(ProjectSidebarItem::codebook(), 7));

    QSet<ProjectSidebarItem> set;
    for (const ProjectSidebarItem &item : ProjectSidebarItem::screens())
        set.insert(item);
    set.insert(ProjectSidebarItem::recording(a));
    set.insert(ProjectSidebarItem::recording(a));
    set.insert(ProjectSidebarItem::recording(b));
    // The second insert of a adds nothing, so the recordings give 2 and the screens must give 11
    // distinct items: 11 + 2 = 13.
    EXPECT_EQ(set.size(), 13);
    // The indexes are fixed numbers here: a reordering that moves one of these three kinds fails.
    EXPECT_EQ(ProjectSidebarItem::researchHome().hashIndex(), 0);
    EXPECT_EQ(ProjectSidebarItem::recording(a).hashIndex(), 1);
    EXPECT_EQ(ProjectSidebarItem::privacyDashboard().hashIndex(), 11);
}

TEST(ProjectCommandTest, ShowCommandsCompareByDestination)
{
    EXPECT_EQ(ProjectCommand::show(ProjectSidebarItem::codebook()),
              ProjectCommand::show(ProjectSidebarItem::codebook()));
    EXPECT_NE(ProjectCommand::show(ProjectSidebarItem::codebook()),
              ProjectCommand::show(ProjectSidebarItem::findings()));
    // Commands of different kinds differ, though importRecording takes no destination to compare.
    EXPECT_NE(ProjectCommand::show(ProjectSidebarItem::codebook()), ProjectCommand::importRecording());
    EXPECT_EQ(ProjectCommand::importRecording(), ProjectCommand::importRecording());
}

} // namespace
