// The XML object's construction, per-frame handler, triggers, text conversion and the table of
// its operations.
#include "xml_object/extension.h"

#include "core/framework_state.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/grid/property_checkbox.h"
#include "properties/descriptor/property_context.h"
#include "services/messages.h"
#include "services/process_facts.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <new>

using namespace Kestrune;

namespace {

// The checkbox of the property titled `title` in the object's stored block: found by title as
// the text property is, then read from the block's checkbox bits. False, after the framework's
// message, when no record carries the title.
bool GetPropertyCheckbox(const void* editData, const char* title, size_t titleLength) {
  // Read only: the host's block is not written here.
  const Properties::HostBlock block = Properties::HostBlock::OfEditData(const_cast<void*>(editData));
  // The search carries this function's name for the framework's message when no record has the
  // title; on a miss `found` stays false.
  const Properties::NameSearch byName =
      Properties::FindJsonIndexByName(u"GetPropertyCheckbox", block.View(), title, titleLength);
  // The checkbox bits are read only when the title was found, so `jsonIndex` is consulted only
  // when `found` is true. A missing property reads as unchecked, which gives condensed white
  // space.
  return byName.found && Properties::ReadPropertyCheckbox(block, byName.jsonIndex);
}

// The text of the property titled `title`, read with the published property context. Before a
// state is published (a broken host contract) the framework's "Premature function call!" box
// comes first and no property has a descriptor.
std::u16string GetPropertyText(const void* editData, const char* title, size_t titleLength) {
  // This is the normal path: the state the framework published supplies the property descriptors.
  if (SDK != nullptr && SDK->propertyContext != nullptr)
    return Properties::GetPropertyStr(*SDK->propertyContext, editData, title, titleLength);
  // The fallback context uses the current language's "Properties" section and no descriptor. The
  // call still goes through GetPropertyStr, so the constructor always gets a text back instead of
  // failing.
  const Properties::PropertyContext none(CurrentLanguage()["Properties"], nullptr, CurrentLanguageName);
  return Properties::GetPropertyStr(none, editData, title, titleLength);
}

}  // namespace

// The order matters. The key starts from the default, then the document is created, then "Keep
// whitespace" is read before the "XML" text is parsed. The cursor is placed last, so it lands on
// whatever the parse or the fallback left.
Extension::Extension(Host::RUNDATA* data, void* edPtr, Host::CreateObjectInfo*)
    : ExtensionBase(data), cipherKey(Quillet::DefaultCipherKey()) {
  // This is created outside the try. The catch below dereferences `document`, so it must only
  // handle failures that happen after the document exists.
  document = new TiXmlDocument();
  try {
    // Read before the "XML" text, which is parsed with this choice.
    keepWhitespace = GetPropertyCheckbox(edPtr, "Keep whitespace", 15);
    // The counts 15 and 3 are the byte lengths of the titles without their zero byte. Changing a
    // title means changing its count too.
    std::u16string property = GetPropertyText(edPtr, "XML", 3);
    // `xmlText` keeps the UTF-8 form. Its c_str() is what ReplaceDocumentContent parses, up to the
    // zero byte.
    xmlText = ToUtf8(property.c_str());
    // Parsed like every other text the object takes in: at any nesting depth without
    // exhausting the host's stack.
    ReplaceDocumentContent(xmlText.c_str());
  } catch (const std::bad_alloc&) {
    // Without memory for the property's text the object still comes to life, with an empty
    // document that reports the fault; the destructor then frees whatever was built.
    Quillet::ReleaseTreeIteratively(document);
    // `saveFailed` and `queryError` still hold their defaults at this point, so the error 3 record
    // is always made. The document then reports an error, and Handle raises "On Error" from the
    // first frame.
    RecordOutOfMemory();
  }
  // This is the first top-level node, or null when the document is empty. After the fallback
  // above, the released tree leaves it null.
  currentNode = document->FirstChild();
}

// The destructor clears the two texts and passes the key through WipeText before the tree is
// released.
Extension::~Extension() {
  xmlText.clear();
  fileName.clear();
  Quillet::WipeText(cipherKey);
  // The tree is released before the document object is deleted. This is the same release call the
  // constructor's fallback uses.
  Quillet::ReleaseTreeIteratively(document);
  delete document;
}

// Handle checks the same three sources CurrentRecord reads: the document's record, `saveFailed`
// and `queryError`. "On Error" is therefore raised every frame until Clear Error empties all
// three.
short Extension::Handle() {
  // During this call RaiseTrigger sets `triggerKind` to KindError, so OnError answers true only
  // inside the event it raises here.
  if (document->Error() || saveFailed || queryError.flag) RaiseTrigger(KindError, ConditionOnError);
  // The answer is always 0, whatever was raised.
  return 0;
}

std::string Extension::ToUtf8(const char16_t* text) {
  // A null pointer from the host gives an empty UTF-8 string rather than a failed conversion.
  if (!text) return {};
  // The length passed is the count of UTF-16 units before the zero unit, as counted by
  // Utf16Length.
  return Platform::Utf16ToUtf8(text, Platform::Utf16Length(text));
}

char16_t* Extension::ToHostText(const char* text) {
  // A null text still yields a host-owned copy of the empty text, so a text expression never hands
  // null to the host.
  if (!text) return Runtime.CopyString(u"");
  // The length is the byte count of the UTF-8 text, excluding its zero byte.
  return Runtime.CopyUtf8AsHostText(text, std::char_traits<char>::length(text));
}

// The table is built once as a function-local static; `count` is written on every call.
const OperationLink* Extension::Operations(size_t& count) {
  using Kestrune::AceKind;
  // Each entry's number must equal its descriptor number. The triggered conditions use the
  // ConditionNumber enumerators, so the numbers RaiseTrigger raises and this table agree; for
  // example ConditionOnError is 6, between entries 5 and 9.
  static const OperationLink operations[] = {
      // Actions
      {AceKind::Action, 0, MemberCall::Of(&Extension::LoadFile)},
      {AceKind::Action, 1, MemberCall::Of(&Extension::SaveFile)},
      {AceKind::Action, 2, MemberCall::Of(&Extension::Parse)},
      {AceKind::Action, 3, MemberCall::Of(&Extension::SetKey)},
      {AceKind::Action, 4, MemberCall::Of(&Extension::LoadEncryptedFile)},
      {AceKind::Action, 5, MemberCall::Of(&Extension::SaveEncryptedFile)},
      {AceKind::Action, 6, MemberCall::Of(&Extension::StartParsing)},
      {AceKind::Action, 7, MemberCall::Of(&Extension::StopParsing)},
      {AceKind::Action, 8, MemberCall::Of(&Extension::SetValue)},
      {AceKind::Action, 9, MemberCall::Of(&Extension::RootNode)},
      {AceKind::Action, 10, MemberCall::Of(&Extension::FirstChild)},
      {AceKind::Action, 11, MemberCall::Of(&Extension::FindChild)},
      {AceKind::Action, 12, MemberCall::Of(&Extension::LastChild)},
      {AceKind::Action, 13, MemberCall::Of(&Extension::NextSibling)},
      {AceKind::Action, 14, MemberCall::Of(&Extension::FindSibling)},
      {AceKind::Action, 15, MemberCall::Of(&Extension::PreviousSibling)},
      {AceKind::Action, 16, MemberCall::Of(&Extension::ParentNode)},
      {AceKind::Action, 17, MemberCall::Of(&Extension::DeleteChildren)},
      {AceKind::Action, 18, MemberCall::Of(&Extension::DeleteChild)},
      {AceKind::Action, 19, MemberCall::Of(&Extension::AddElement)},
      {AceKind::Action, 20, MemberCall::Of(&Extension::SetName)},
      {AceKind::Action, 21, MemberCall::Of(&Extension::SetAttributeString)},
      {AceKind::Action, 22, MemberCall::Of(&Extension::SetAttributeValue)},
      {AceKind::Action, 23, MemberCall::Of(&Extension::AddComment)},
      {AceKind::Action, 24, MemberCall::Of(&Extension::SetCommentText)},
      {AceKind::Action, 25, MemberCall::Of(&Extension::AddText)},
      {AceKind::Action, 26, MemberCall::Of(&Extension::SetText)},
      {AceKind::Action, 27, MemberCall::Of(&Extension::ClearError)},
      {AceKind::Action, 28, MemberCall::Of(&Extension::NodeFromIndex)},
      {AceKind::Action, 29, MemberCall::Of(&Extension::SiblingFromIndex)},
      {AceKind::Action, 30, MemberCall::Of(&Extension::ChildFromIndex)},
      {AceKind::Action, 31, MemberCall::Of(&Extension::RemoveAttribute)},
      {AceKind::Action, 32, MemberCall::Of(&Extension::DeleteNode)},
      {AceKind::Action, 33, MemberCall::Of(&Extension::SetKeepWhitespace)},
      {AceKind::Action, 34, MemberCall::Of(&Extension::SetIndentation)},
      {AceKind::Action, 35, MemberCall::Of(&Extension::SelectNodes)},
      {AceKind::Action, 36, MemberCall::Of(&Extension::ForEachSelectedNode)},
      {AceKind::Action, 37, MemberCall::Of(&Extension::GoToFirstMatch)},
      {AceKind::Action, 38, MemberCall::Of(&Extension::SaveSealedFile)},
      {AceKind::Action, 39, MemberCall::Of(&Extension::LoadSealedFile)},
      {AceKind::Action, 40, MemberCall::Of(&Extension::OpenSealedText)},
      // Conditions
      {AceKind::Condition, 0, MemberCall::Of(&Extension::LoadSuccessful)},
      {AceKind::Condition, ConditionOnElement, MemberCall::Of(&Extension::OnElement)},
      {AceKind::Condition, ConditionOnComment, MemberCall::Of(&Extension::OnComment)},
      {AceKind::Condition, ConditionOnUnknown, MemberCall::Of(&Extension::OnUnknown)},
      {AceKind::Condition, ConditionOnText, MemberCall::Of(&Extension::OnText)},
      {AceKind::Condition, 5, MemberCall::Of(&Extension::NodeHasChildren)},
      {AceKind::Condition, ConditionOnError, MemberCall::Of(&Extension::OnError)},
      {AceKind::Condition, ConditionOnAttribute, MemberCall::Of(&Extension::OnAttribute)},
      {AceKind::Condition, ConditionOnSelectedNode, MemberCall::Of(&Extension::OnSelectedNode)},
      {AceKind::Condition, 9, MemberCall::Of(&Extension::ExpressionIsTrue)},
      // Expressions
      {AceKind::Expression, 0, MemberCall::Of(&Extension::XmlFileName)},
      {AceKind::Expression, 1, MemberCall::Of(&Extension::XmlAutoNodeIndex)},
      {AceKind::Expression, 2, MemberCall::Of(&Extension::XmlNodeValue)},
      {AceKind::Expression, 3, MemberCall::Of(&Extension::XmlNodeType)},
      {AceKind::Expression, 4, MemberCall::Of(&Extension::XmlElemName)},
      {AceKind::Expression, 5, MemberCall::Of(&Extension::XmlElemAttribStr)},
      {AceKind::Expression, 6, MemberCall::Of(&Extension::XmlElemAttribVal)},
      {AceKind::Expression, 7, MemberCall::Of(&Extension::XmlParentName)},
      {AceKind::Expression, 8, MemberCall::Of(&Extension::XmlParentAttribStr)},
      {AceKind::Expression, 9, MemberCall::Of(&Extension::XmlParentAttribVal)},
      {AceKind::Expression, 10, MemberCall::Of(&Extension::GetComStr)},
      {AceKind::Expression, 11, MemberCall::Of(&Extension::GetTextVal)},
      {AceKind::Expression, 12, MemberCall::Of(&Extension::GetUnknownText)},
      {AceKind::Expression, 13, MemberCall::Of(&Extension::GetErrorStr)},
      {AceKind::Expression, 14, MemberCall::Of(&Extension::GetErrorID)},
      {AceKind::Expression, 15, MemberCall::Of(&Extension::GetErrorRow)},
      {AceKind::Expression, 16, MemberCall::Of(&Extension::GetErrorColumn)},
      {AceKind::Expression, 17, MemberCall::Of(&Extension::GetDocText)},
      {AceKind::Expression, 18, MemberCall::Of(&Extension::GetChildText)},
      {AceKind::Expression, 19, MemberCall::Of(&Extension::GetChildNum)},
      {AceKind::Expression, 20, MemberCall::Of(&Extension::GetParChildNum)},
      {AceKind::Expression, 21, MemberCall::Of(&Extension::GetTotalNodes)},
      {AceKind::Expression, 22, MemberCall::Of(&Extension::XmlNodeIndex)},
      {AceKind::Expression, 23, MemberCall::Of(&Extension::XmlNodeRelIndex)},
      {AceKind::Expression, 24, MemberCall::Of(&Extension::XmlNodeDepth)},
      {AceKind::Expression, 25, MemberCall::Of(&Extension::XmlAttribIndex)},
      {AceKind::Expression, 26, MemberCall::Of(&Extension::XmlAttribName)},
      {AceKind::Expression, 27, MemberCall::Of(&Extension::XmlAttribTotal)},
      {AceKind::Expression, 28, MemberCall::Of(&Extension::XPathString)},
      {AceKind::Expression, 29, MemberCall::Of(&Extension::XPathNumber)},
      {AceKind::Expression, 30, MemberCall::Of(&Extension::XPathCount)},
      {AceKind::Expression, 31, MemberCall::Of(&Extension::XPathSelectionSize)},
      {AceKind::Expression, 32, MemberCall::Of(&Extension::XPathSelectionIndex)},
      {AceKind::Expression, 33, MemberCall::Of(&Extension::SealedDocText)},
  };
  // There are 41 actions (0 to 40), 10 conditions (0 to 9) and 34 expressions (0 to 33), so
  // `count` is 85.
  count = sizeof operations / sizeof operations[0];
  // The pointer refers to the static array, which lives for the rest of the program.
  return operations;
}
