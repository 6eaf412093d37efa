/*
 * Tests the installable hooks: Process_Messages runs the pump set by Set_Message_Pump and counts
 * its nesting in Process_Messages_Depth, which is 0 again after each return or throw. Message_Beep
 * hands its sound type, 0 by default, to the sink set by Set_Beep_Sink; an empty function removes
 * either hook.
 */
#include "base/Message_Pump_Unit.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/Beep_Unit.h"

using namespace qrn;

TEST(MessagePump, RunsTheInstalledPumpAndCountsNestedSteps) {
  std::vector<int> depths;
  Set_Message_Pump([&depths] {
    depths.push_back(Process_Messages_Depth());
    // The nested call runs the pump again, which sees depth 2.
    if (depths.size() == 1) Process_Messages();  // a handler that pumps again
  });
  EXPECT_EQ(Process_Messages_Depth(), 0);
  Process_Messages();
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
  EXPECT_EQ(Process_Messages_Depth(), 0);

  Set_Message_Pump({});
  Process_Messages();  // no pump: nothing runs, nothing is left counted
  EXPECT_EQ(depths.size(), 2u);
  EXPECT_EQ(Process_Messages_Depth(), 0);
}

TEST(MessagePump, DepthIsRestoredWhenThePumpThrows) {
  Set_Message_Pump([] { throw 1; });
  // The depth is restored although the pump left by an exception.
  EXPECT_THROW(Process_Messages(), int);
  EXPECT_EQ(Process_Messages_Depth(), 0);
  Set_Message_Pump({});
}

TEST(BeepSink, ReceivesTheSoundTypeUntilReset) {
  std::vector<unsigned> beeps;
  Set_Beep_Sink([&beeps](unsigned type) { beeps.push_back(type); });
  Message_Beep();
  Message_Beep(0x30);
  Set_Beep_Sink({});
  Message_Beep(0x10);  // silent without a sink
  EXPECT_EQ(beeps, (std::vector<unsigned>{0, 0x30}));
}
