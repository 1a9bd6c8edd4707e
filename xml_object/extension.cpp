// The XML object's construction, per-frame handler, triggers, text conversion, fallbacks and
// the linking of its 69 operations.
#include "xml_object/extension.h"

#include "core/ace_tables.h"
#include "core/ace_info.h"
#include "core/framework_state.h"
#include "platform/platform.h"
#include "properties/edit_data.h"
#include "services/messages.h"
#include "xml_object/encrypted_file_format.h"
#include "xml_object/xml_tree_release.h"

#include <tinyxml.h>

#include <new>

using namespace Kestrune;

Extension::Extension(Host::RUNDATA* data, void* edPtr, Host::CreateObjectInfo*)
    : rhPtr(data->rHo.rhPtr),
      rdPtr(data),
      Runtime(this, data),
      FusionDebugger(this),
      cipherKey(Quillet::DefaultCipherKey()) {
  LinkOperations();
  TiXmlBase::SetCondenseWhiteSpace(true);
  document = new TiXmlDocument();
  try {
    std::u16string property = Properties::GetPropertyStr(edPtr, "XML", 3);
    xmlText = ToUtf8(property.c_str());
    // Parsed like every other text the object takes in: at any nesting depth without
    // exhausting the host's stack.
    ReplaceDocumentContent(xmlText.c_str());
  } catch (const std::bad_alloc&) {
    // Without memory for the property's text the object still comes to life, with an empty
    // document that reports the fault; the destructor then frees whatever was built.
    Quillet::ReleaseTreeIteratively(document);
    RecordOutOfMemory();
  }
  currentNode = document->FirstChild();
}

Extension::~Extension() {
  xmlText.clear();
  fileName.clear();
  Quillet::WipeText(cipherKey);
  Quillet::ReleaseTreeIteratively(document);
  delete document;
}

short Extension::Handle() {
  if (document->Error() || saveFailed) RaiseTrigger(KindError, 6);
  return 0;
}

void Extension::RaiseTrigger(int kind, int condition) {
  triggerKind = kind;
  Runtime.GenerateEvent(condition);
  triggerKind = 0;
}

std::string Extension::ToUtf8(const char16_t* text) {
  if (!text) return {};
  return Platform::Utf16ToUtf8(text, Platform::Utf16Length(text));
}

char16_t* Extension::ToHostText(const char* text) {
  if (!text) return Runtime.CopyString(u"");
  return Runtime.CopyUtf8AsHostText(text, std::char_traits<char>::length(text));
}

void Extension::UnlinkedAction(int id) {
  ErrorBox(u"Extension::UnlinkedAction() called",
           u"Running a fallback for action ID %d. Make sure you ran LinkAction().", id);
}

bool Extension::UnlinkedCondition(int id) {
  ErrorBox(u"Extension::UnlinkedCondition() called",
           u"Running a fallback for condition ID %d. Make sure you ran LinkCondition().", id);
  return false;
}

Host::HostWord Extension::UnlinkedExpression(int id) {
  ErrorBox(u"Extension::UnlinkedExpression() called",
           u"Running a fallback for expression ID %d. Make sure you ran LinkExpression().", id);
  const bool returnsText = id >= 0 && static_cast<size_t>(id) < SDK->expressionInfos.size() &&
                           SDK->expressionInfos[static_cast<size_t>(id)]->flags == ReturnText;
  return returnsText ? reinterpret_cast<Host::HostWord>(Runtime.CopyString(u"")) : 0;
}

void Extension::LinkOperations() {
  static const MemberCall actions[] = {
      MemberCall::Of(&Extension::LoadFile),
      MemberCall::Of(&Extension::SaveFile),
      MemberCall::Of(&Extension::Parse),
      MemberCall::Of(&Extension::SetKey),
      MemberCall::Of(&Extension::LoadEncryptedFile),
      MemberCall::Of(&Extension::SaveEncryptedFile),
      MemberCall::Of(&Extension::StartParsing),
      MemberCall::Of(&Extension::StopParsing),
      MemberCall::Of(&Extension::SetValue),
      MemberCall::Of(&Extension::RootNode),
      MemberCall::Of(&Extension::FirstChild),
      MemberCall::Of(&Extension::FindChild),
      MemberCall::Of(&Extension::LastChild),
      MemberCall::Of(&Extension::NextSibling),
      MemberCall::Of(&Extension::FindSibling),
      MemberCall::Of(&Extension::PreviousSibling),
      MemberCall::Of(&Extension::ParentNode),
      MemberCall::Of(&Extension::DeleteChildren),
      MemberCall::Of(&Extension::DeleteChild),
      MemberCall::Of(&Extension::AddElement),
      MemberCall::Of(&Extension::SetName),
      MemberCall::Of(&Extension::SetAttributeString),
      MemberCall::Of(&Extension::SetAttributeValue),
      MemberCall::Of(&Extension::AddComment),
      MemberCall::Of(&Extension::SetCommentText),
      MemberCall::Of(&Extension::AddText),
      MemberCall::Of(&Extension::SetText),
      MemberCall::Of(&Extension::ClearError),
      MemberCall::Of(&Extension::NodeFromIndex),
      MemberCall::Of(&Extension::SiblingFromIndex),
      MemberCall::Of(&Extension::ChildFromIndex),
      MemberCall::Of(&Extension::RemoveAttribute),
      MemberCall::Of(&Extension::DeleteNode),
  };
  static const MemberCall conditions[] = {
      MemberCall::Of(&Extension::LoadSuccessful), MemberCall::Of(&Extension::OnElement),
      MemberCall::Of(&Extension::OnComment),      MemberCall::Of(&Extension::OnUnknown),
      MemberCall::Of(&Extension::OnText),         MemberCall::Of(&Extension::NodeHasChildren),
      MemberCall::Of(&Extension::OnError),        MemberCall::Of(&Extension::OnAttribute),
  };
  static const MemberCall expressions[] = {
      MemberCall::Of(&Extension::XmlFileName),        MemberCall::Of(&Extension::XmlAutoNodeIndex),
      MemberCall::Of(&Extension::XmlNodeValue),       MemberCall::Of(&Extension::XmlNodeType),
      MemberCall::Of(&Extension::XmlElemName),        MemberCall::Of(&Extension::XmlElemAttribStr),
      MemberCall::Of(&Extension::XmlElemAttribVal),   MemberCall::Of(&Extension::XmlParentName),
      MemberCall::Of(&Extension::XmlParentAttribStr), MemberCall::Of(&Extension::XmlParentAttribVal),
      MemberCall::Of(&Extension::GetComStr),          MemberCall::Of(&Extension::GetTextVal),
      MemberCall::Of(&Extension::GetUnknownText),     MemberCall::Of(&Extension::GetErrorStr),
      MemberCall::Of(&Extension::GetErrorID),         MemberCall::Of(&Extension::GetErrorRow),
      MemberCall::Of(&Extension::GetErrorColumn),     MemberCall::Of(&Extension::GetDocText),
      MemberCall::Of(&Extension::GetChildText),       MemberCall::Of(&Extension::GetChildNum),
      MemberCall::Of(&Extension::GetParChildNum),     MemberCall::Of(&Extension::GetTotalNodes),
      MemberCall::Of(&Extension::XmlNodeIndex),       MemberCall::Of(&Extension::XmlNodeRelIndex),
      MemberCall::Of(&Extension::XmlNodeDepth),       MemberCall::Of(&Extension::XmlAttribIndex),
      MemberCall::Of(&Extension::XmlAttribName),      MemberCall::Of(&Extension::XmlAttribTotal),
  };
  static_assert(sizeof actions / sizeof actions[0] == 33, "33 actions");
  static_assert(sizeof conditions / sizeof conditions[0] == 8, "8 conditions");
  static_assert(sizeof expressions / sizeof expressions[0] == 28, "28 expressions");
  for (int i = 0; i < 33; ++i) LinkAction(i, actions[i]);
  for (int i = 0; i < 8; ++i) LinkCondition(i, conditions[i]);
  for (int i = 0; i < 28; ++i) LinkExpression(i, expressions[i]);
}
