// "Image List" properties edited through EditProp with the host's two image editors: what the
// requests carry (count, maximum, identifiers, size, options, caption, titles), the value
// stored after a confirmed edit, and hostile answers and stored values. The identifier array
// handed to the editor is an allocation of exactly `maximum` slots after the count slot, so an
// editor writing its last slot is fine and anything past it trips AddressSanitizer.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "host/host_requests.h"
#include "host/image_editor_requests.h"
#include "properties/grid/image_list_editing.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "support/fresh_process_test.h"
#include "support/grid_host.h"
#include "support/json_tree.h"
#include "support/test_support.h"
#include "support/stored_block_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestrune;
using namespace Kestrune::Properties;
using QuilletTest::GridHost;
using QuilletTest::U8;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kId = 0x80000;

TEST(ImageEditorSettingsTest, DescriptorKeysBecomeRequestSettings) {
  const struct {
    const char* entry;
    uint32_t maximum, width, height, options;
  } cases[] = {
      {R"({"NumImages":1})", 1, 32, 32, 0x10},
      {R"({"NumImages":3,"MaxNumImages":5})", 5, 32, 32, 0},
      {R"({"NumImages":6,"MaxNumImages":2})", 6, 32, 32, 0},
      {R"({"NumImages":0,"MaxNumImages":0})", 1, 32, 32, 0x10},
      {R"({"NumImages":2.9,"MaxNumImages":"9"})", 2, 32, 32, 0},
      {R"({"NumImages":3,"ImageSize":[0,64]})", 3, 1, 64, 0},
      {R"({"NumImages":3,"ImageSize":[48]})", 3, 48, 1, 0},
      {R"({"NumImages":3,"ImageSize":[-1,2.9]})", 3, 0xFFFFFFFFu, 2, 0},
      {R"({"NumImages":3,"ImageSize":"64x64"})", 3, 32, 32, 0},
      {R"({"NumImages":3,"HotSpotAndActionPoint":true,"AllowEmpty":true})", 3, 32, 32, 0x86},
      {R"({"NumImages":3,"FixedImageSize":true,"16Colors":true,"FixedNumOfImages":true,"NoTransparentColor":true,
           "NoAlphaChannel":true,"AllowEmpty":false})",
       3, 32, 32, 0x79},
      {R"({"NumImages":3,"FixedImageSize":1,"16Colors":"true"})", 3, 32, 32, 0},
      // The maximum is held to what a record's value can store.
      {R"({"MaxNumImages":1000000000})", kMaxImagesPerProperty, 32, 32, 0},
      {R"({"MaxNumImages":1e300})", kMaxImagesPerProperty, 32, 32, 0},
      // A negative maximum compares below 0 as a signed number.
      {R"({"NumImages":-5})", 1, 32, 32, 0x10},
      // Both negative: the larger, taken as an unsigned 32-bit number, is huge: held too.
      {R"({"NumImages":-5,"MaxNumImages":-6})", kMaxImagesPerProperty, 32, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    QuilletTest::JsonTree tree = QuilletTest::ParseJsonTree(c.entry);
    ASSERT_TRUE(tree);
    const ImageEditorSettings settings = ReadImageEditorSettings(*tree);
    EXPECT_EQ(settings.maximum, c.maximum);
    EXPECT_EQ(settings.width, c.width);
    EXPECT_EQ(settings.height, c.height);
    EXPECT_EQ(settings.options, c.options);
  }
}

class ImageListEditingTest : public QuilletTest::FreshProcessTest {
 protected:
  void TearDown() override { QuilletTest::ForgetFrameworkState(); }

  // One "Image List" property "Pics" (JSON index 1, after a text) with these extra keys.
  void Use(const std::string& keys) {
    QuilletTest::ForgetFrameworkState();
    const std::string json = R"({"L":{"About":{"Name":"T"},"Properties":[
        {"Title":"Name","Type":"Editbox String","DefaultState":"n"},
        {"Title":"Pics","Type":"Image List")" +
                             (keys.empty() ? "" : "," + keys) + R"(}]}})";
    ASSERT_NE(QuilletTest::UseDescriptor(json), nullptr);
    host.NewObject();
    rec.Reset();
  }
  // The block with "Pics" holding `value` instead of its default.
  void StorePics(const Bytes& value) {
    const PropertyData& data = SDK->properties;
    BuiltBlock built = QuilletTest::BlockOfRecords({{5, 0, "Name", {'n'}, false}, {23, 1, "Pics", value, false}},
                                                   data.propertyListHash, data.typeListHash, 0);
    ASSERT_EQ(built.status, BuildStatus::Ok);
    host.Adopt(built.bytes);
  }
  Bytes Pics() {
    const StoredBlockView view(host.block(), host.size());
    const RecordSearch search = FindRecordByJsonIndex(view, 1, WalkForm::Editing);
    EXPECT_TRUE(search.found);
    return Bytes(search.record.value, search.record.value + search.record.valueSize);
  }
  int Edit() { return EditProp(host.mV(), host.edPtr(), kId + 1); }

  GridHost host;
};

TEST_F(ImageListEditingTest, OneImageUsesTheSingleImageEditor) {
  Use(R"("NumImages":1,"WindowTitle":"Pick one","ImageSize":[16,8])");
  int calls = 0;
  host.onEditImage = [&](Host::SingleImageRequest& request) {
    ++calls;
    EXPECT_EQ(request.size, sizeof(Host::SingleImageRequest));
    EXPECT_EQ(U8(request.caption), "Pick one");
    EXPECT_EQ(request.image, 0);
    EXPECT_EQ(request.zero, 0);
    EXPECT_EQ(request.options, 0x10u);
    EXPECT_EQ(request.width, 16u);
    EXPECT_EQ(request.height, 8u);
    request.image = 0x2A;
    return 1;
  };
  host.onEditImageList = [](Host::ImageListRequest&) {
    ADD_FAILURE() << "the list editor for one image";
    return 0;
  };
  host.OfferImageEditors();
  EXPECT_EQ(Pics(), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(Edit(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Pics(), (Bytes{1, 0, 0x2A, 0}));
  // The stored identifier is what the editor starts from next time.
  host.onEditImage = [&](Host::SingleImageRequest& request) {
    EXPECT_EQ(request.image, 0x2A);
    return 0;
  };
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(Pics(), (Bytes{1, 0, 0x2A, 0}));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(ImageListEditingTest, ListEditorGetsTheStoredImagesAndItsAnswerIsStored) {
  Use(R"("NumImages":3,"MaxNumImages":5,"ImageTitles":["Idle",7,"Run"],"WindowTitle":"")");
  StorePics({3, 0, 11, 0, 12, 0, 13, 0});
  host.onEditImageList = [&](Host::ImageListRequest& request) {
    EXPECT_EQ(request.size, sizeof(Host::ImageListRequest));
    EXPECT_EQ(request.caption, nullptr);
    EXPECT_EQ(request.count, 3u);
    EXPECT_EQ(request.maximum, 5u);
    EXPECT_EQ(request.zero, 0u);
    EXPECT_EQ(std::vector<uint16_t>(request.images, request.images + 5), (std::vector<uint16_t>{11, 12, 13, 0, 0}));
    EXPECT_EQ(request.width, 32u);
    EXPECT_EQ(request.height, 32u);
    EXPECT_NE(request.titles, nullptr);
    if (request.titles != nullptr) {
      EXPECT_EQ(U8(request.titles[0]), "Idle");
      EXPECT_EQ(U8(request.titles[1]), "");
      EXPECT_EQ(U8(request.titles[2]), "Run");
      EXPECT_EQ(request.titles[3], nullptr);
    }
    for (uint16_t i = 0; i < 5; ++i) request.images[i] = static_cast<uint16_t>(21 + i);
    request.count = 5;
    return 1;
  };
  host.OfferImageEditors();
  EXPECT_EQ(Edit(), 1);
  EXPECT_EQ(Pics(), (Bytes{5, 0, 21, 0, 22, 0, 23, 0, 24, 0, 25, 0}));
  EXPECT_EQ(host.RequestsOf(Host::kRequestResizeEditData).size(), 1u);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(ImageListEditingTest, UnconfirmedEditChangesNothing) {
  Use(R"("NumImages":3)");
  host.onEditImageList = [](Host::ImageListRequest& request) {
    EXPECT_EQ(request.titles, nullptr);
    request.count = 1;
    request.images[0] = 9;
    return 2;
  };
  host.OfferImageEditors();
  const Bytes before = host.bytes();
  EXPECT_EQ(Edit(), 2);
  EXPECT_EQ(host.bytes(), before);
}

TEST_F(ImageListEditingTest, CountAboveTheMaximumFromTheEditorIsRefused) {
  Use(R"("NumImages":2)");
  host.onEditImageList = [](Host::ImageListRequest& request) {
    request.count = 3;
    return 1;
  };
  host.OfferImageEditors();
  const Bytes before = host.bytes();
  EXPECT_EQ(Edit(), 0);
  EXPECT_EQ(host.bytes(), before);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "The image editor answered 3 images for at most 2; the images were not changed.");
}

TEST_F(ImageListEditingTest, StoredImagesBeyondTheMaximumAreNotCopiedIn) {
  // The descriptor lowered its maximum to 2 after five images were stored; the stored count
  // also claims more identifiers than the value holds.
  Use(R"("NumImages":2)");
  StorePics({9, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0});
  host.onEditImageList = [](Host::ImageListRequest& request) {
    EXPECT_EQ(request.count, 2u);
    EXPECT_EQ(request.maximum, 2u);
    EXPECT_EQ(request.images[0], 1);
    EXPECT_EQ(request.images[1], 2);
    return 1;
  };
  host.OfferImageEditors();
  EXPECT_EQ(Edit(), 1);
  EXPECT_EQ(Pics(), (Bytes{2, 0, 1, 0, 2, 0}));
}

TEST_F(ImageListEditingTest, ClampedMaximumStillGivesEverySlotButTheBlockMustStayBelowTheLimit) {
  Use(R"("MaxNumImages":4000000000)");
  const Bytes before = Pics();
  host.onEditImageList = [](Host::ImageListRequest& request) {
    EXPECT_EQ(request.maximum, kMaxImagesPerProperty);
    request.images[request.maximum - 1] = 77;  // the last slot is the editor's
    request.count = request.maximum;
    return 1;
  };
  host.OfferImageEditors();
  EXPECT_EQ(Edit(), 1);
  // A full list is the largest value a record holds, but the block around it would reach the
  // host's limit: nothing is stored.
  EXPECT_EQ(Pics(), before);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "EDITDATA too large! - Quillet");
}

TEST_F(ImageListEditingTest, OtherPropertiesAndMissingEditorsAnswerZero) {
  Use(R"("NumImages":3)");
  // No editor offered.
  EXPECT_EQ(Edit(), 0);
  host.onEditImageList = [](Host::ImageListRequest&) { return 1; };
  host.OfferImageEditors();
  // The text property has no button; the host's own ids are not ours.
  EXPECT_EQ(EditProp(host.mV(), host.edPtr(), kId + 0), 0);
  EXPECT_EQ(EditProp(host.mV(), host.edPtr(), 0x7FFFF), 0);
  EXPECT_EQ(EditProp(host.mV(), host.edPtr(), 1), 0);
  EXPECT_TRUE(host.requests.empty());
}

TEST_F(ImageListEditingTest, RecordOfAnotherTypeIsNotEdited) {
  // The descriptor's "Pics" is an image list, but the block's record 1 is a number.
  Use(R"("NumImages":1)");
  const PropertyData& data = SDK->properties;
  BuiltBlock built =
      QuilletTest::BlockOfRecords({{5, 0, "Name", {'n'}, false}, {6, 1, "Pics", EncodeInt32Value(1), false}},
                                  data.propertyListHash, data.typeListHash, 0);
  host.Adopt(built.bytes);
  host.onEditImage = [](Host::SingleImageRequest&) {
    ADD_FAILURE() << "editor opened for a number record";
    return 1;
  };
  host.OfferImageEditors();
  EXPECT_EQ(Edit(), 0);
}

}  // namespace
