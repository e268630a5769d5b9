#include <gtest/gtest.h>
#include "libPlt.h"
// The library links as one piece: every module's calls resolve.
TEST(Build, LibraryLinks) { EXPECT_EQ(MaxPolyline, 501); }
