// The object's own property, "XML", through the library's entry points as the editor uses them:
// a new object is created, the grid shows the property, the game maker types a longer and then
// a shorter document, and the run-time read that the object's construction uses gets it back.
#include "core/framework_state.h"
#include "host/host_requests.h"
#include "host/prop_value.h"
#include "properties/block/edit_data.h"
#include "properties/grid/prop_value_classes.h"
#include "properties/block/stored_block.h"
#include "support/grid_host.h"
#include "support/process_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::U8;

namespace {

constexpr uint32_t kXml = 0x80000;

std::string Shown(Host::PropValue* value) {
  if (value == nullptr) return "<none>";
  EXPECT_EQ(value->routines->classCode(value), Host::kClassWStr);
  std::string text = U8(reinterpret_cast<Host::PropWStrLayout*>(value)->text);
  value->routines->release(value);
  return text;
}

TEST(PropertyGridXmlTest, XmlPropertyIsShownEditedAndReadAtRunTime) {
  QuilletTest::Recorder& rec = QuilletTest::Recorder::Instance();
  rec.Install();
  rec.Reset();
  QuilletTest::ResetProcessState();
  QuilletTest::GridHost host;
  ASSERT_EQ(Initialize(host.mV(), 0), 0);

  // A new object: the host allocates the size the library asked for.
  const uint16_t size = GetEDITDATASizeFromJSON(QuilletTest::Published());
  ASSERT_EQ(size, 86);
  std::vector<uint8_t> fresh(size, 0);
  WriteU32(fresh.data(), size);
  host.Adopt(fresh);
  ASSERT_EQ(CreateObject(host.mV(), nullptr, host.edPtr()), 0);

  EXPECT_EQ(GetProperties(host.mV(), host.edPtr(), 1), 1);
  ASSERT_EQ(host.RequestsOf(Host::kRequestInsertProperties).size(), 1u);
  const auto* list = reinterpret_cast<const Host::PropertyEntry*>(host.RequestsOf(1)[0].a);
  EXPECT_EQ(list[0].id, kXml);
  EXPECT_EQ(list[0].typeCode, 1022u);
  EXPECT_EQ(list[1].id, kXml + 1);  // "Keep whitespace"
  EXPECT_EQ(list[1].typeCode, 1010u);
  EXPECT_EQ(list[2].id, 0u);
  EXPECT_EQ(Shown(GetPropValue(host.mV(), host.edPtr(), kXml)), " ");
  EXPECT_EQ(GetPropCheck(host.mV(), host.edPtr(), kXml), 0);

  for (const std::u16string& xml : {std::u16string(u"<root level=\"3\"><item>caf\u00e9</item></root>"),
                                    std::u16string(u"<r/>"), std::u16string(u"<x/>")}) {
    SCOPED_TRACE(U8(xml));
    Host::PropValue* value = Prop_WStr::New(xml.data(), xml.size());
    SetPropValue(host.mV(), host.edPtr(), kXml, value);
    value->routines->release(value);
    EXPECT_EQ(Shown(GetPropValue(host.mV(), host.edPtr(), kXml)), U8(xml));
    EXPECT_EQ(GetPropertyStr(QuilletTest::Published(), host.block(), "XML", 3), xml);
    EXPECT_EQ(StoredBlockView(host.block(), host.size()).sizeBytes(), host.size());
  }
  // Longer, then shorter: two resizes; the last text has the same size and is rewritten in place.
  EXPECT_EQ(host.RequestsOf(Host::kRequestResizeEditData).size(), 2u);
  EXPECT_EQ(host.size(), 86u - 1 + 4);
  EXPECT_TRUE(rec.boxes.empty());
  UnloadObject(host.mV(), host.edPtr(), 0);
}

}  // namespace
