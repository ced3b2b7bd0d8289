// The wait cursor: shown while work runs, nested, and put back when the work raises.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <stdexcept>

#include "forms/WaitCursor.h"

namespace {

// True only when an override cursor is set and it has the wait shape.
bool Waiting() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

TEST(WaitCursor, ShownWhileWorkRunsAndPutBackAfterNestingAndErrors) {
    // Precondition: no override cursor is left over from earlier work.
    ASSERT_FALSE(Waiting());
    {
        TWaitCursor outer;
        EXPECT_TRUE(Waiting());
        {
            TWaitCursor inner;
            EXPECT_TRUE(Waiting());
        }
        // Ending the inner cursor does not take down the outer one's wait cursor.
        EXPECT_TRUE(Waiting());
    }
    EXPECT_FALSE(Waiting());

    EXPECT_THROW(
        {
            TWaitCursor during;
            throw std::runtime_error("failed work");
        },
        std::runtime_error);
    EXPECT_FALSE(Waiting());
    // The override stack is empty, not merely showing another shape, even after the work raised.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
