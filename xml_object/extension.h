// Extension: the XML object. One instance per object of a running frame; it owns a TinyXML
// document and a cursor (`currentNode`) into it. Every action, condition and expression of the
// object is a member operation, listed once with its descriptor entry in Operations(); the
// framework links that table at start-up and its dispatch calls them with decoded parameters.
//
// Text crosses the host boundary as UTF-16 and lives in the document as UTF-8: actions receive
// host text that stays valid for the call, text expressions answer host-owned copies made by
// ToHostText.
//
// Where the operations live:
//   extension.cpp            construction, Handle, RaiseTrigger, text conversion, the operation table
//   load_parse_save.cpp      Load File, Save File, Parse, Load Successful?, XmlFileName(, GetDocText(,
//                            the white-space and indentation choices
//   error_state.cpp          Clear Error, On Error, the error expressions, recording the object's own faults
//   navigation.cpp           cursor movement and Node/Sibling/Child from index
//   editing.cpp              adding, renaming, attributes, deleting
//   node_expressions.cpp     node and attribute expressions, Node Has Children?
//   auto_parse.cpp           Start/Stop Parsing, the walk's triggered conditions
//   encrypted_files.cpp      Set Key, Load/Save Encrypted File
//   sealed_files.cpp         Save/Load Sealed File, Open Sealed Text, SealedDocText(
//   queries.cpp              XPath queries: the selection, its for-each, the query expressions
#pragma once

#include "core/ace_tables.h"
#include "core/extension_base.h"
#include "host/host_interface.h"
#include "xml_object/document_order_cache.h"
#include "xml_object/sealed_file_format.h"
#include "xml_object/xml_errors.h"
#include "xpath/query_cache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlNode;

class Extension : public Kestrune::ExtensionBase {
 public:
  // Builds the object for the host's run data: creates the document and parses the "XML"
  // property of `edPtr` into it.
  Extension(Kestrune::Host::RUNDATA* rdPtr, void* edPtr, Kestrune::Host::CreateObjectInfo* cobPtr);
  ~Extension();
  Extension(const Extension&) = delete;
  Extension& operator=(const Extension&) = delete;

  // Per frame: raises "On Error" while the document holds an error; always answers 0.
  short Handle();
  // Raises triggered condition `condition`, reporting `kind` to the conditions during the call.
  // In the header: the walk raises one per node and attribute.
  void RaiseTrigger(int kind, int condition) {
    triggerKind = kind;
    Runtime.GenerateEvent(condition);
    triggerKind = 0;
  }
  // UTF-16 host text to UTF-8 (null gives ""); ill-formed input is replaced, never rejected.
  static std::string ToUtf8(const char16_t* text);
  // UTF-8 text to a host-owned UTF-16 copy (null gives the empty text).
  char16_t* ToHostText(const char* text);
  char16_t* ToHostText(const std::string& text) { return ToHostText(text.c_str()); }

  // The object's operation table: each descriptor entry with the member that serves it.
  // Adding an operation is one line here, its entry in the descriptor and the member itself.
  static const Kestrune::OperationLink* Operations(size_t& count);

  // The conditions the object raises itself, by their descriptor numbers.
  enum ConditionNumber : int {
    ConditionOnElement = 1,
    ConditionOnComment = 2,
    ConditionOnUnknown = 3,
    ConditionOnText = 4,
    ConditionOnError = 6,
    ConditionOnAttribute = 7,
    ConditionOnSelectedNode = 8
  };

  // Actions (numbers in the descriptor's order).
  void LoadFile(const char16_t* path);                                   // 0
  void SaveFile(const char16_t* path);                                   // 1
  void Parse(const char16_t* text);                                      // 2
  void SetKey(const char16_t* key);                                      // 3
  void LoadEncryptedFile(const char16_t* path);                          // 4
  void SaveEncryptedFile(const char16_t* path);                          // 5
  void StartParsing();                                                   // 6
  void StopParsing();                                                    // 7
  void SetValue(const char16_t* value);                                  // 8
  void RootNode();                                                       // 9
  void FirstChild();                                                     // 10
  void FindChild(const char16_t* value);                                 // 11
  void LastChild();                                                      // 12
  void NextSibling();                                                    // 13
  void FindSibling(const char16_t* value);                               // 14
  void PreviousSibling();                                                // 15
  void ParentNode();                                                     // 16
  void DeleteChildren();                                                 // 17
  void DeleteChild(const char16_t* value);                               // 18
  void AddElement(const char16_t* name);                                 // 19
  void SetName(const char16_t* name);                                    // 20
  void SetAttributeString(const char16_t* name, const char16_t* value);  // 21
  void SetAttributeValue(const char16_t* name, int value);               // 22
  void AddComment(const char16_t* text);                                 // 23
  void SetCommentText(const char16_t* text);                             // 24
  void AddText(const char16_t* text);                                    // 25
  void SetText(const char16_t* text);                                    // 26
  void ClearError();                                                     // 27
  void NodeFromIndex(int index);                                         // 28
  void SiblingFromIndex(int index);                                      // 29
  void ChildFromIndex(int index);                                        // 30
  void RemoveAttribute(const char16_t* name);                            // 31
  void DeleteNode();                                                     // 32
  void SetKeepWhitespace(int keep);                                      // 33
  void SetIndentation(int spaces);                                       // 34
  void SelectNodes(const char16_t* expression);                          // 35
  void ForEachSelectedNode();                                            // 36
  void GoToFirstMatch(const char16_t* expression);                       // 37
  void SaveSealedFile(const char16_t* path);                             // 38
  void LoadSealedFile(const char16_t* path);                             // 39
  void OpenSealedText(const char16_t* text);                             // 40

  // Conditions.
  bool LoadSuccessful();   // 0
  bool OnElement();        // 1
  bool OnComment();        // 2
  bool OnUnknown();        // 3
  bool OnText();           // 4
  bool NodeHasChildren();  // 5
  bool OnError();          // 6
  bool OnAttribute();      // 7
  bool OnSelectedNode();   // 8
  bool ExpressionIsTrue(const char16_t* expression);  // 9

  // Expressions.
  const char16_t* XmlFileName();                             // 0
  int XmlAutoNodeIndex();                                    // 1
  const char16_t* XmlNodeValue();                            // 2
  int XmlNodeType();                                         // 3
  const char16_t* XmlElemName();                             // 4
  const char16_t* XmlElemAttribStr(const char16_t* name);    // 5
  int XmlElemAttribVal(const char16_t* name);                // 6
  const char16_t* XmlParentName();                           // 7
  const char16_t* XmlParentAttribStr(const char16_t* name);  // 8
  int XmlParentAttribVal(const char16_t* name);              // 9
  const char16_t* GetComStr();                               // 10
  const char16_t* GetTextVal();                              // 11
  const char16_t* GetUnknownText();                          // 12
  const char16_t* GetErrorStr();                             // 13
  int GetErrorID();                                          // 14
  int GetErrorRow();                                         // 15
  int GetErrorColumn();                                      // 16
  const char16_t* GetDocText();                              // 17
  const char16_t* GetChildText();                            // 18
  int GetChildNum();                                         // 19
  int GetParChildNum();                                      // 20
  int GetTotalNodes();                                       // 21
  int XmlNodeIndex();                                        // 22
  int XmlNodeRelIndex();                                     // 23
  int XmlNodeDepth();                                        // 24
  int XmlAttribIndex();                                      // 25
  const char16_t* XmlAttribName(int index);                  // 26
  int XmlAttribTotal();                                      // 27
  const char16_t* XPathString(const char16_t* expression);   // 28
  float XPathNumber(const char16_t* expression);             // 29
  int XPathCount(const char16_t* expression);                // 30
  int XPathSelectionSize();                                  // 31
  int XPathSelectionIndex();                                 // 32
  const char16_t* SealedDocText();                           // 33

  // Shared helpers of the operations (load_parse_save.cpp): the compact form of a node and of
  // the whole document (the latter also stored in xmlText).
  static std::string NodeText(const TiXmlNode* node);
  const std::string& DocumentText();

  // Fields, in declaration order (after those of ExtensionBase: rhPtr, rdPtr, Runtime,
  // FusionDebugger).
  TiXmlDocument* document = nullptr;  // never null after construction
  TiXmlNode* currentNode = nullptr;   // the cursor: null, the document, or a node of its tree
  std::string cipherKey;
  int32_t autoNodeCount = 0;
  int32_t walkCounter = 0;
  int32_t walkTarget = 0;
  int32_t autoAttributeIndex = 0;
  bool loadSucceeded = false;
  bool autoParseRunning = true;
  std::string xmlText;
  std::string fileName;
  int32_t triggerKind = 0;
  // How the object's parses treat white space in text: kept byte for byte, or condensed (the
  // default). From the "Keep whitespace" property at creation, then "Set Keep Whitespace".
  bool keepWhitespace = false;
  // The indentation of the formatted form "Save File" writes: spaces per level, or a tab per
  // level when kIndentWithTab ("Set Indentation").
  int32_t indentation = kDefaultIndentation;
  static constexpr int32_t kDefaultIndentation = 4;
  static constexpr int32_t kIndentWithTab = -1;
  static constexpr int32_t kMostIndentationSpaces = 16;
  // The object's own error beside the document's record: a failed save (error 19), which the
  // library has no number for. Set only while no error is recorded; cleared with the document's
  // record (Clear Error, the start of every parse).
  bool saveFailed = false;
  // The object's own query faults beside the document's record: a malformed expression or one
  // that cannot be evaluated (error 21, at its column), and no node matching (error 22). Set
  // only while no error is recorded; cleared with the document's record.
  Quillet::ErrorRecord queryError;

  // Records "Memory allocation failed." (error 3) unless an error is recorded already, and puts
  // the cursor back on the first top-level node if it is no longer on a node of the document.
  // The host boundary calls it when an operation ran out of memory part way, so that the game
  // sees the fault and the object stays usable.
  void RecordOutOfMemory();
  void RecordBoundaryFault() noexcept override {
    try {
      RecordOutOfMemory();
    } catch (...) {  // recording needs memory too; the object then keeps its state as it is
    }
  }

  // Trigger kinds reported by the triggered conditions.
  enum TriggerKind : int32_t {
    KindElement = 1,
    KindComment = 2,
    KindUnknown = 3,
    KindText = 4,
    KindError = 5,
    KindAttribute = 6,
    KindSelectedNode = 7
  };

 private:
  // Walk bookkeeping (auto_parse.cpp)
  // The innermost "Start Parsing" walk in progress, null when none runs; each walk links to the
  // walk it runs inside. Every operation that frees nodes or attributes tells the walks first,
  // while everything is still alive, so that a walk never steps onto freed memory.
  struct AutoParseWalk* activeWalk = nullptr;
  // Raises "On Attribute" for each attribute of `element`, which `walk` reports at `index`.
  void ReportAttributes(AutoParseWalk& walk, size_t index, class TiXmlElement* element);
  // The walks in progress learn that `node` and its whole subtree are about to be freed.
  void BeforeNodeDeleted(TiXmlNode* node);
  // The walks in progress learn that every child of `node` (with subtrees) is about to be freed.
  void BeforeChildrenDeleted(TiXmlNode* node);
  // The walks in progress learn that `attribute` of `element` is about to be removed and freed.
  void BeforeAttributeRemoved(class TiXmlElement* element, class TiXmlAttribute* attribute);
  // The answers of "Node from index", "XmlNodeIndex(", "XmlNodeRelIndex(" and "GetTotalNodes("
  // for the tree as it stands (navigation.cpp, node_expressions.cpp). Dropped by every change
  // of the tree's links: the add actions, and the deletion hooks above, which every deletion,
  // emptying and parse goes through.
  Quillet::DocumentOrderCache orderCache;
  // Empties the document and parses `text` (up to its zero byte) into it, whatever its nesting
  // depth; the walks in progress end first. The cursor goes to the first top-level node. Used by Parse, Load File and
  // Load Encrypted File (load_parse_save.cpp).
  void ReplaceDocumentContent(const char* text);
  // Records "Failed to save file" (error 19) unless an error is recorded already (error_state.cpp).
  void RecordSaveFailure();

  // Sealed files (sealed_files.cpp)
  // Records the fault a sealing or opening answered: error 23 for Refused, 24 for the system's
  // cryptography, 3 for memory; nothing for Ok. An error already recorded stays.
  void RecordSealStatus(Quillet::SealStatus status);
  // Opens sealed bytes under the key and parses their text into the document; when they do not
  // open, only the error record and loadSucceeded change.
  void OpenSealedBytes(const std::string& sealed);

  // Queries (queries.cpp)
  // The nodes "Select Nodes" chose, in document order (an attribute stands for its element),
  // valid while the tree is as it was then: while orderCache's generation is `selectionGeneration`.
  std::vector<TiXmlNode*> selection;
  uint64_t selectionGeneration = 0;
  // The innermost "For Each Selected Node" in progress, null when none runs; each links to the
  // one it runs inside.
  struct SelectionWalk* activeSelectionWalk = nullptr;
  // Every query text the operations take, compiled once while it stays among the recent ones
  // (a condition tested every frame); independent of the tree, so no edit drops it.
  Quillet::XPath::QueryCache queries;
  // The UTF-8 form of the text being evaluated, kept between calls so that converting a text
  // tested every frame allocates nothing.
  std::string queryText;
  // Evaluates `expression` at the cursor; a fault is recorded (error 21, or 3 when memory ran
  // out) and answers false.
  bool RunQuery(const char16_t* expression, Quillet::XPath::Outcome& outcome);
  // The for-each walks in progress learn that `node` (with `withNode`, else only its
  // descendants) is about to be freed; they skip what is freed.
  void BeforeSelectedNodesFreed(TiXmlNode* node, bool withNode);
};
