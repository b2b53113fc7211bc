// AddressBookModel storage: the book's XML file, read and written with the toolkit's XML classes.
//
// Layout (no attributes; two blanks of indent per level; values as one text child):
//   <addressbook>
//     <contact_number>N</contact_number>  <group_number>N</group_number>   (not used on reading)
//     <contact>  ID surname forename nickname sip_address host_address port
//                private_data{birthday title private_address{ADDRESS}}
//                business_data{company_name section position business_address{ADDRESS}}
//     <group>    group_name ("All", "Private", "Business" for positions 0..2)
//                assigned_contacts{contact_id*}
//     <quick_dial> contact_id*  (newest first, at most ten read)
//   ADDRESS: street house_number supplement town postal_code country telephone_number
//            fax_number email
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/xml/xml.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "base/debug/debug.h"
#include "base/file/data_directory.h"
#include "base/subject/aspects.h"
#include "config/config.h"
#include "config/config_wrapper.h"
#include "config/global_config.h"
#include "config/global_config_ui.h"
#include "config/start_flags.h"
#include "gui/addressbook/address_book_model.h"
#include "gui/controls/wx_text.h"
#include "languages/service/language.h"

namespace
{

// Bounds on what a file may make the model hold. A real book stays far below them; a file
// beyond them is read up to the bound and kept aside whole. The writer holds to the same
// bounds, so that every book it writes reads back: a book of the most contacts (about
// 1,300 bytes and 35 elements each when their fields are short) fits.
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr int kMaxDepth = 16; // the layout nests five deep
constexpr long kMaxElements = 8000000;
constexpr int32_t kMaxContacts = 100000;
constexpr int32_t kMaxGroups = 10000;
constexpr int32_t kMaxGroupMembers = 100000;

const char* const kPredefinedNames[AddressBookModel::kPredefinedGroupCount] = {"All", "Private", "Business"};

// ---- writing ----------------------------------------------------------------------------------

wxXmlNode* AddElement(wxXmlNode* parent, const char* name)
{
    wxXmlNode* node = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    parent->AddChild(node);
    return node;
}

// Appends elements to the root in constant time: the toolkit's AddChild walks every child
// first, which would make a book of n contacts cost n * n steps.
class RootAppender
{
public:
    explicit RootAppender(wxXmlNode* root) : root_(root) {}

    wxXmlNode* AddElement(const char* name)
    {
        wxXmlNode* node = new wxXmlNode(wxXML_ELEMENT_NODE, name);
        if (last_ == nullptr)
        {
            root_->AddChild(node);
        }
        else
        {
            root_->InsertChildAfter(node, last_);
        }
        last_ = node;
        return node;
    }

    void AddNumber(const char* name, int32_t value)
    {
        AddElement(name)->AddChild(
            new wxXmlNode(wxXML_TEXT_NODE, wxEmptyString, ToWx(std::to_string(value))));
    }

private:
    wxXmlNode* root_;
    wxXmlNode* last_ = nullptr;
};

// The output stream the document is saved to, handing its bytes to a sink in blocks (a
// function that takes them and says whether it could).
class BlockOutputStream : public wxOutputStream
{
public:
    using Sink = std::function<bool(const char* data, size_t size)>;
    explicit BlockOutputStream(Sink sink) : sink_(std::move(sink)) {}

    // Hands over what is held; false when the sink failed now or before.
    bool Finish() { return Hand() && GetLastError() == wxSTREAM_NO_ERROR; }

private:
    static constexpr size_t kBlockBytes = 1 << 16;

    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        block_.append(static_cast<const char*>(buffer), size);
        if (block_.size() >= kBlockBytes && !Hand())
        {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        return size;
    }

    bool Hand()
    {
        const bool handed = block_.empty() || sink_(block_.data(), block_.size());
        block_.clear();
        return handed;
    }

    Sink sink_;
    std::string block_;
};

// An element with one text child, so that an empty value is written as start and end tag.
void AddValue(wxXmlNode* parent, const char* name, const std::string& value)
{
    AddElement(parent, name)->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxEmptyString, ToWx(value)));
}

void AddNumber(wxXmlNode* parent, const char* name, int32_t value)
{
    AddValue(parent, name, std::to_string(value));
}

void AddAddress(wxXmlNode* parent, const char* name, const Address& address)
{
    wxXmlNode* node = AddElement(parent, name);
    AddValue(node, "street", address.GetStreet());
    AddValue(node, "house_number", address.GetHouseNumber());
    AddValue(node, "supplement", address.GetSupplement());
    AddValue(node, "town", address.GetTown());
    AddValue(node, "postal_code", address.GetPostalCode());
    AddValue(node, "country", address.GetCountry());
    AddValue(node, "telephone_number", address.GetTelephoneNumber());
    AddValue(node, "fax_number", address.GetFaxNumber());
    AddValue(node, "email", address.GetEmail());
}

// Whether a text reads back as a value: text made only of white space counts as none.
bool HoldsValue(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") != std::string::npos;
}

void AddContactNode(RootAppender& root, const Contact& contact)
{
    wxXmlNode* node = root.AddElement("contact");
    AddNumber(node, "ID", contact.GetId());
    AddValue(node, "surname", contact.GetSurname());
    AddValue(node, "forename", contact.GetForename());
    AddValue(node, "nickname", contact.GetNickname());
    const std::string address = contact.GetAddress();
    std::string sip, host, port;
    if (!contact.IsHostAddress())
    {
        sip = address;
    }
    else
    {
        // Host and port are split at the first ":". An address whose two parts would not
        // both read back as values (nothing before the colon, nothing but blanks after it)
        // stays whole in "host_address", so that a load gives it back as it was.
        const size_t colon = address.find(':');
        host = address;
        if (colon != std::string::npos && HoldsValue(address.substr(0, colon)) &&
            HoldsValue(address.substr(colon + 1)))
        {
            host = address.substr(0, colon);
            port = address.substr(colon + 1);
        }
    }
    AddValue(node, "sip_address", sip);
    AddValue(node, "host_address", host);
    AddValue(node, "port", port);

    wxXmlNode* privateNode = AddElement(node, "private_data");
    const PrivateData& privateData = contact.GetPrivateData();
    AddValue(privateNode, "birthday", privateData.GetBirthday());
    AddValue(privateNode, "title", privateData.GetTitle());
    AddAddress(privateNode, "private_address", privateData.GetAddress());

    wxXmlNode* businessNode = AddElement(node, "business_data");
    const BusinessData& business = contact.GetBusinessData();
    AddValue(businessNode, "company_name", business.GetCompanyName());
    AddValue(businessNode, "section", business.GetSection());
    AddValue(businessNode, "position", business.GetPosition());
    AddAddress(businessNode, "business_address", business.GetAddress());
}

// ---- reading ----------------------------------------------------------------------------------

// What a pass over the raw bytes found before the toolkit builds its tree: a document type
// declaration (entities, external references) is refused outright, nesting and size are bounded.
struct ShapeCheck
{
    int depth = 0;
    long elements = 0;
    XML_Parser parser = nullptr;
    std::string problem;

    void Stop(const std::string& why)
    {
        if (problem.empty())
        {
            problem = why;
        }
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL CheckStart(void* data, const XML_Char*, const XML_Char**)
{
    auto* check = static_cast<ShapeCheck*>(data);
    ++check->elements;
    if (++check->depth > kMaxDepth)
    {
        check->Stop("elements nested deeper than " + std::to_string(kMaxDepth));
    }
    else if (check->elements > kMaxElements)
    {
        check->Stop("more than " + std::to_string(kMaxElements) + " elements");
    }
}

void XMLCALL CheckEnd(void* data, const XML_Char*)
{
    --static_cast<ShapeCheck*>(data)->depth;
}

void XMLCALL CheckDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<ShapeCheck*>(data)->Stop("a document type declaration");
}

// Empty when the bytes are well-formed XML of an acceptable shape, else what is wrong.
std::string CheckShape(const std::string& bytes)
{
    ShapeCheck check;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (parser == nullptr)
    {
        return "no memory for the XML parser";
    }
    check.parser = parser;
    XML_SetUserData(parser, &check);
    XML_SetElementHandler(parser, CheckStart, CheckEnd);
    XML_SetStartDoctypeDeclHandler(parser, CheckDoctype);
    const XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    if (status != XML_STATUS_OK && check.problem.empty())
    {
        check.problem = std::string("not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser)) +
                        ", line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ")";
    }
    XML_ParserFree(parser);
    return check.problem;
}

enum class ReadResult
{
    Read,
    Missing,  // nothing there, or a folder
    Unusable, // there, but not a regular file that can be read
};

// Reads a regular file without following a link and without blocking on a pipe.
ReadResult ReadBookFile(const std::string& path, std::string& bytes, std::string& problem)
{
    FileRead read = ReadRegularFile(path, kMaxFileBytes);
    switch (read.status)
    {
    case FileRead::Status::Missing:
        return ReadResult::Missing;
    case FileRead::Status::Read:
        bytes = std::move(read.bytes);
        return ReadResult::Read;
    case FileRead::Status::Failed:
        break;
    }
    switch (read.problem)
    {
    case FileRead::Problem::Folder:
        return ReadResult::Missing;
    case FileRead::Problem::Link:
        problem = "a symbolic link";
        break;
    case FileRead::Problem::NotRegular:
        problem = "not a regular file";
        break;
    case FileRead::Problem::TooLarge:
        problem = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        break;
    case FileRead::Problem::System:
    case FileRead::Problem::None:
        if (read.error == ENOTDIR)
        {
            return ReadResult::Missing;
        }
        problem = strerror(read.error);
        break;
    }
    return ReadResult::Unusable;
}

// One node of an element below the book's root, as the reader takes it: an element with its
// name, a text with its content (adjacent character data joined into one text, as the file
// says it), or anything else (a comment, a CDATA section, a processing instruction), which is
// never taken as a value. Children are owned in a vector, so that a long run of siblings
// needs no deep recursion to go.
class BookNode
{
public:
    enum Type
    {
        Element,
        Text,
        Other,
    };

    BookNode(Type type, const char* name) : type_(type), name_(name) {}

    Type GetType() const { return type_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetContent() const { return content_; }
    const BookNode* GetChildren() const { return children_.empty() ? nullptr : children_.front().get(); }
    const BookNode* GetNext() const { return next_; }

    BookNode* Append(std::unique_ptr<BookNode> child)
    {
        if (!children_.empty())
        {
            children_.back()->next_ = child.get();
        }
        children_.push_back(std::move(child));
        return children_.back().get();
    }
    void AddContent(const char* text, size_t length) { content_.append(text, length); }

private:
    Type type_;
    std::string name_;
    std::string content_;
    std::vector<std::unique_ptr<BookNode>> children_;
    const BookNode* next_ = nullptr;
};

// Whether the node is an element of that name (text nodes carry a name of their own).
bool IsElement(const BookNode* node, const char* name)
{
    return node->GetType() == BookNode::Element && node->GetName() == name;
}

// The value of an element: its first child's content when that child is text that is not
// made only of white space. The tree keeps white space as it stands in the file: dropping
// it would also cut blanks and line breaks at the start of a value wherever the parser
// splits the text (before "&gt;", at a line break), so that such a value would lose them at
// every load.
bool ElementValue(const BookNode* node, std::string& value)
{
    const BookNode* child = node->GetChildren();
    if (child == nullptr || child->GetType() != BookNode::Text)
    {
        return false;
    }
    const std::string& content = child->GetContent();
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
    {
        return false;
    }
    value = content;
    return true;
}

// A number as the file holds it: leading white space, an optional sign, decimal digits up to
// the first other character (none gives 0), taken as the 32-bit value of the same bits ("-1"
// is -1). False when the digits do not fit in 32 bits.
bool ParseNumber(const std::string& text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
        if (magnitude > 0xFFFFFFFFull)
        {
            return false;
        }
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
    {
        bits = 0u - bits;
    }
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool NumberValue(const BookNode* node, int32_t& value, bool& unfit)
{
    std::string text;
    if (!ElementValue(node, text))
    {
        return false;
    }
    if (!ParseNumber(text, value))
    {
        unfit = true;
        return false;
    }
    return true;
}

using TextSetter = void (*)(Address&, const std::string&);

void ReadAddress(const BookNode* node, Address& address)
{
    static const struct
    {
        const char* name;
        TextSetter set;
    } kFields[] = {
        {"street", [](Address& a, const std::string& v) { a.SetStreet(v); }},
        {"house_number", [](Address& a, const std::string& v) { a.SetHouseNumber(v); }},
        {"supplement", [](Address& a, const std::string& v) { a.SetSupplement(v); }},
        {"town", [](Address& a, const std::string& v) { a.SetTown(v); }},
        {"postal_code", [](Address& a, const std::string& v) { a.SetPostalCode(v); }},
        {"country", [](Address& a, const std::string& v) { a.SetCountry(v); }},
        {"telephone_number", [](Address& a, const std::string& v) { a.SetTelephoneNumber(v); }},
        {"fax_number", [](Address& a, const std::string& v) { a.SetFaxNumber(v); }},
        {"email", [](Address& a, const std::string& v) { a.SetEmail(v); }},
    };
    for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
    {
        std::string value;
        if (child->GetType() != BookNode::Element || !ElementValue(child, value))
        {
            continue;
        }
        for (const auto& field : kFields)
        {
            if (child->GetName() == field.name)
            {
                field.set(address, value);
            }
        }
    }
}

// Reads one file's tree into the model. damaged is set when something real had to be left
// out (a bound was reached, a contact had no usable id), so that the file is kept aside.
class BookReader
{
public:
    explicit BookReader(AddressBookModel& model) : model_(model) {}

    // One element below the root, in the order of the file.
    void ReadTopLevel(const BookNode* child)
    {
        const std::string& name = child->GetName();
        if (name == "contact")
        {
            ReadContact(child);
        }
        else if (name == "group")
        {
            ReadGroup(child);
        }
        else if (name == "quick_dial")
        {
            ReadQuickDial(child);
        }
    }

    bool damaged = false;

private:
    void ReadContact(const BookNode* node)
    {
        if (model_.GetContactCount() >= kMaxContacts)
        {
            if (!contactsCut_)
            {
                Damage("more than " + std::to_string(kMaxContacts) + " contacts; the rest are left out");
            }
            contactsCut_ = true;
            return;
        }
        Contact contact;
        bool unfitId = false;
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            if (child->GetType() != BookNode::Element)
            {
                continue;
            }
            ReadContactField(child, contact, unfitId);
        }
        if (unfitId)
        {
            Damage("a contact whose id does not fit in 32 bits is left out");
            return;
        }
        if (contact.GetId() == Contact::kNoId)
        {
            Damage("a contact without an id is left out");
            return;
        }
        model_.AddContact(contact);
    }

    // One element of a contact; unfitId set when its id does not fit in 32 bits.
    void ReadContactField(const BookNode* child, Contact& contact, bool& unfitId)
    {
        const std::string& name = child->GetName();
        std::string value;
        int32_t number = 0;
        if (name == "ID")
        {
            if (NumberValue(child, number, unfitId))
            {
                contact.SetId(number);
            }
        }
        else if (name == "surname" && ElementValue(child, value))
        {
            contact.SetSurname(value);
        }
        else if (name == "forename" && ElementValue(child, value))
        {
            contact.SetForename(value);
        }
        else if (name == "nickname" && ElementValue(child, value))
        {
            contact.SetNickname(value);
        }
        else if (name == "host_address" && ElementValue(child, value))
        {
            if (contact.GetAddress().empty())
            {
                contact.SetAddress(value);
                contact.SetHostAddress(true);
            }
        }
        else if (name == "sip_address" && ElementValue(child, value))
        {
            contact.SetAddress(value);
            contact.SetHostAddress(false);
        }
        else if (name == "port" && ElementValue(child, value))
        {
            if (contact.IsHostAddress())
            {
                contact.SetAddress(contact.GetAddress() + ":" + value);
            }
        }
        else if (name == "private_data")
        {
            ReadPrivate(child, contact.GetPrivateData());
        }
        else if (name == "business_data")
        {
            ReadBusiness(child, contact.GetBusinessData());
        }
    }

    static void ReadPrivate(const BookNode* node, PrivateData& data)
    {
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            std::string value;
            if (IsElement(child, "birthday") && ElementValue(child, value))
            {
                data.SetBirthday(value);
            }
            else if (IsElement(child, "title") && ElementValue(child, value))
            {
                data.SetTitle(value);
            }
            else if (IsElement(child, "private_address"))
            {
                ReadAddress(child, data.GetAddress());
            }
        }
    }

    static void ReadBusiness(const BookNode* node, BusinessData& data)
    {
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            std::string value;
            if (IsElement(child, "company_name") && ElementValue(child, value))
            {
                data.SetCompanyName(value);
            }
            else if (IsElement(child, "section") && ElementValue(child, value))
            {
                data.SetSection(value);
            }
            else if (IsElement(child, "position") && ElementValue(child, value))
            {
                data.SetPosition(value);
            }
            else if (IsElement(child, "business_address"))
            {
                ReadAddress(child, data.GetAddress());
            }
        }
    }

    void ReadGroup(const BookNode* node)
    {
        if (model_.GetGroupCount() >= kMaxGroups)
        {
            if (!groupsCut_)
            {
                Damage("more than " + std::to_string(kMaxGroups) + " groups; the rest are left out");
            }
            groupsCut_ = true;
            return;
        }
        auto fresh = std::make_unique<Group>();
        Group* current = fresh.get();
        int32_t predefined = -1; // position of the predefined group the element names
        bool named = false;
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            std::string value;
            if (IsElement(child, "group_name") && ElementValue(child, value))
            {
                named = true;
                predefined = -1;
                current = fresh.get();
                for (int32_t position = 0; position < AddressBookModel::kPredefinedGroupCount; ++position)
                {
                    if (value == kPredefinedNames[position] && !predefinedRead_[position] &&
                        model_.GetGroupByIndex(position) != nullptr)
                    {
                        predefined = position;
                        current = model_.GetGroupByIndex(position);
                    }
                }
                if (predefined < 0)
                {
                    fresh->SetName(value);
                }
            }
            else if (IsElement(child, "assigned_contacts"))
            {
                ReadMembers(child, *current, predefined == 0);
            }
        }
        // A user group stays whatever its name; only the English names of the file mark the
        // predefined groups, each once: the writer puts them first, so a later group of the
        // same name (a user's group named "Private" while the interface spoke German) is a
        // user group. An element without a usable name is dropped.
        if (predefined >= 0)
        {
            predefinedRead_[predefined] = true;
            return;
        }
        if (!named)
        {
            return;
        }
        model_.AddGroup(fresh.release());
    }

    void ReadMembers(const BookNode* node, Group& group, bool isAll)
    {
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            if (!IsElement(child, "contact_id"))
            {
                continue;
            }
            int32_t id = 0;
            bool unfit = false;
            // The members of All come from the contacts themselves.
            if (isAll || !NumberValue(child, id, unfit) || model_.GetContactById(id) == nullptr)
            {
                continue;
            }
            if (group.GetContactCount() >= kMaxGroupMembers)
            {
                Damage("a group with more than " + std::to_string(kMaxGroupMembers) + " members is cut");
                return;
            }
            group.AddContact(id);
        }
    }

    void ReadQuickDial(const BookNode* node)
    {
        model_.ClearQuickDialSilently();
        for (const BookNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        {
            if (!IsElement(child, "contact_id") ||
                model_.GetQuickDialCount() >= AddressBookModel::kQuickDialSize)
            {
                continue;
            }
            int32_t id = -1;
            bool unfit = false;
            if (!NumberValue(child, id, unfit))
            {
                id = -1;
            }
            if (model_.GetContactById(id) != nullptr)
            {
                model_.AppendQuickDial(id);
            }
        }
    }

    void Damage(const std::string& what)
    {
        DEBUG_ERROR("address book: %s", what.c_str());
        damaged = true;
    }

    AddressBookModel& model_;
    bool contactsCut_ = false;
    bool groupsCut_ = false;
    bool predefinedRead_[AddressBookModel::kPredefinedGroupCount] = {};
};

// Reads a checked book (CheckShape passed) in one pass: each element below the root becomes a
// small tree that the reader takes as soon as it ends and that is freed then, so that reading
// needs memory for one contact at a time beside the file's bytes and the model.
class BookStreamer
{
public:
    explicit BookStreamer(BookReader& reader) : reader_(reader) {}

    // False when the root is not "addressbook" (nothing is read then) or the parser failed.
    bool Read(const std::string& bytes)
    {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        if (parser == nullptr)
        {
            return false;
        }
        parser_ = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &BookStreamer::OnStart, &BookStreamer::OnEnd);
        XML_SetCharacterDataHandler(parser, &BookStreamer::OnText);
        XML_SetCommentHandler(parser, &BookStreamer::OnComment);
        XML_SetProcessingInstructionHandler(parser, &BookStreamer::OnInstruction);
        XML_SetCdataSectionHandler(parser, &BookStreamer::OnCdataStart, &BookStreamer::OnCdataEnd);
        const XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
        XML_ParserFree(parser);
        return status == XML_STATUS_OK && !foreignRoot;
    }

    bool foreignRoot = false; // the root element is not "addressbook"

private:
    static BookStreamer& Of(void* data) { return *static_cast<BookStreamer*>(data); }

    // A node below the open element; null outside the root's children (nothing is kept there).
    BookNode* Add(BookNode::Type type, const char* name)
    {
        if (open_.empty())
        {
            return nullptr;
        }
        return open_.back()->Append(std::make_unique<BookNode>(type, name));
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**)
    {
        BookStreamer& self = Of(data);
        self.text_ = nullptr;
        if (++self.depth_ == 1)
        {
            if (std::strcmp(name, "addressbook") != 0)
            {
                self.foreignRoot = true;
                XML_StopParser(self.parser_, XML_FALSE);
            }
            return;
        }
        if (self.depth_ == 2)
        {
            self.top_ = std::make_unique<BookNode>(BookNode::Element, name);
            self.open_.push_back(self.top_.get());
            return;
        }
        self.open_.push_back(self.Add(BookNode::Element, name));
    }

    static void XMLCALL OnEnd(void* data, const XML_Char*)
    {
        BookStreamer& self = Of(data);
        self.text_ = nullptr;
        if (self.depth_-- < 2)
        {
            return;
        }
        self.open_.pop_back();
        if (self.open_.empty())
        {
            self.reader_.ReadTopLevel(self.top_.get());
            self.top_.reset();
        }
    }

    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        BookStreamer& self = Of(data);
        if (self.text_ == nullptr)
        {
            self.text_ = self.Add(BookNode::Text, "");
        }
        if (self.text_ != nullptr)
        {
            self.text_->AddContent(text, static_cast<size_t>(length));
        }
    }

    static void XMLCALL OnComment(void* data, const XML_Char*)
    {
        BookStreamer& self = Of(data);
        self.text_ = nullptr;
        self.Add(BookNode::Other, "");
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char*, const XML_Char*)
    {
        OnComment(data, nullptr);
    }

    // The text of a CDATA section belongs to the section, not to a text of its element.
    static void XMLCALL OnCdataStart(void* data)
    {
        BookStreamer& self = Of(data);
        self.text_ = self.Add(BookNode::Other, "");
    }

    static void XMLCALL OnCdataEnd(void* data) { Of(data).text_ = nullptr; }

    BookReader& reader_;
    XML_Parser parser_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<BookNode> top_; // the element below the root being read
    std::vector<BookNode*> open_;   // its open elements, innermost last
    BookNode* text_ = nullptr;      // the text that character data joins, if any
};

// Shows the program's message box with a text whose one "%s" is replaced by the argument;
// the looked-up text is never used as a format.
void ShowNotice(const char* captionKey, const char* textKey, const std::string& argument,
                GlobalConfigUi::MessageIcon icon)
{
    std::string text = Translate(textKey);
    const size_t mark = text.find("%s");
    if (mark != std::string::npos)
    {
        text.replace(mark, 2, argument);
    }
    GlobalConfig::GetUi()->ShowMessage(Translate(captionKey), text, icon);
}

const char kCorruptedCaption[] = "Corrupted address book file";
const char kCorruptedText[] = "An error occured during loading profile and according address book.\n\nThe "
                              "address book file \"%s\"\nis corrupted. No data can be read.";
const char kProtectedCaption[] = "Active write-protection";
const char kProtectedText[] = "VORLAN Application directory or\naddress book file are write-protected.\n\n"
                              "Contact data could not be saved.";

} // namespace

void AddressBookModel::ClearQuickDialSilently()
{
    quickDialCount_ = 0;
}

void AddressBookModel::AppendQuickDial(int32_t id)
{
    if (quickDialCount_ >= kQuickDialSize)
    {
        return;
    }
    const size_t slot = static_cast<size_t>(quickDialCount_);
    quickDialIds_[slot] = id;
    Contact* contact = GetContactById(id);
    quickDialTexts_[slot] = contact == nullptr ? std::string() : QuickDialText(*contact);
    ++quickDialCount_;
}

bool AddressBookModel::SaveXml(const std::function<bool(const char* data, size_t size)>& sink)
{
    wxXmlDocument document;
    document.SetFileEncoding("utf-8");
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "addressbook");
    document.SetRoot(root);
    RootAppender children(root);
    children.AddNumber("contact_number", GetContactCount());
    children.AddNumber("group_number", GetGroupCount());
    for (const auto& contact : contacts_)
    {
        AddContactNode(children, *contact);
    }
    for (int32_t position = 0; position < GetGroupCount(); ++position)
    {
        const Group& group = *groups_[static_cast<size_t>(position)];
        wxXmlNode* node = children.AddElement("group");
        AddValue(node, "group_name",
                 position < kPredefinedGroupCount ? kPredefinedNames[position] : group.GetName());
        wxXmlNode* members = AddElement(node, "assigned_contacts");
        RootAppender memberIds(members);
        for (int32_t member = 0; member < group.GetContactCount(); ++member)
        {
            memberIds.AddNumber("contact_id", group.GetContactId(member));
        }
    }
    wxXmlNode* quickDial = children.AddElement("quick_dial");
    for (int32_t position = 0; position < quickDialCount_; ++position)
    {
        AddNumber(quickDial, "contact_id", quickDialIds_[static_cast<size_t>(position)]);
    }
    BlockOutputStream out(sink);
    // The toolkit writes one blank per indent step; the file has two per level.
    return document.Save(out, 2) && out.Finish();
}

std::string AddressBookModel::ToXml()
{
    std::string bytes;
    const bool saved = SaveXml(
        [&bytes](const char* data, size_t size)
        {
            bytes.append(data, size);
            return true;
        });
    return saved ? bytes : std::string();
}

std::string AddressBookModel::WhyNotReadBack() const
{
    if (GetContactCount() > kMaxContacts)
    {
        return "more than " + std::to_string(kMaxContacts) + " contacts";
    }
    if (GetGroupCount() > kMaxGroups)
    {
        return "more than " + std::to_string(kMaxGroups) + " groups";
    }
    // The elements the document holds: the root and its two counts, 35 per contact, three per
    // group and one per member, the quick-dial list and its entries.
    constexpr long kPerContact = 35;
    long elements = 3 + kPerContact * GetContactCount() + 1 + quickDialCount_;
    for (const auto& group : groups_)
    {
        if (group->GetContactCount() > kMaxGroupMembers)
        {
            return "a group with more than " + std::to_string(kMaxGroupMembers) + " members";
        }
        elements += 3 + group->GetContactCount();
    }
    if (elements > kMaxElements)
    {
        return "more than " + std::to_string(kMaxElements) + " elements";
    }
    return std::string();
}

bool AddressBookModel::WriteFile(const std::string& path)
{
    // A book that the reader would refuse or cut is not written: the file keeps the last
    // book that reads back whole.
    const std::string tooLarge = WhyNotReadBack();
    if (!tooLarge.empty())
    {
        DEBUG_ERROR("address book %s is not saved: it holds %s and could not be read back",
                    LogSafeText(path).c_str(), tooLarge.c_str());
        return false;
    }
    // Streamed into the file as it is made: a book of any size costs time in proportion.
    AtomicFileWriter writer(path);
    size_t written = 0;
    bool overLimit = false;
    const bool saved = SaveXml(
                           [&](const char* data, size_t size)
                           {
                               written += size;
                               if (written > kMaxFileBytes)
                               {
                                   overLimit = true;
                                   return false;
                               }
                               return writer.Write(data, size);
                           }) &&
                       writer.Commit();
    if (overLimit)
    {
        DEBUG_ERROR("address book %s is not saved: it is larger than %zu MiB and could not be read back",
                    LogSafeText(path).c_str(), kMaxFileBytes >> 20);
        return false;
    }
    if (!saved)
    {
        ShowNotice(kProtectedCaption, kProtectedText, std::string(), GlobalConfigUi::IconInformation);
        return false;
    }
    return true;
}

void AddressBookModel::Save()
{
    if (kioskMode)
    {
        return;
    }
    GlobalConfig* global = GlobalConfig::GetInstance();
    Profile* profile = global->FindProfile(global->GetActiveProfileId());
    if (profile == nullptr)
    {
        return;
    }
    const std::string dataDirectory = Config::GetDataDirectory();
    CreateDirectories(dataDirectory + "/contacts");
    AddressBook* book = global->FindAddressBook(profile->GetAddressBookId());
    if (book == nullptr)
    {
        book = global->CreateAddressBook();
        global->AddAddressBook(book);
        profile->SetAddressBookId(book->GetId());
    }
    if (!GlobalConfig::IsAddressBookFile(book->GetFile()))
    {
        DEBUG_ERROR("address book file %s is not an address book's; not saved",
                    LogSafeText(book->GetFile()).c_str());
        return;
    }
    WriteFile(dataDirectory + book->GetFile());
}

bool AddressBookModel::Load(const std::string& path)
{
    Clear();
    CreatePredefinedGroups();
    if (!kioskMode)
    {
        // A save that was cut short (a crash, a full disk) leaves its temporary file next
        // to the book; the book itself is whole, so the leftover goes.
        RemoveInterruptedSaves(path);
    }
    std::string bytes, problem;
    const ReadResult read = ReadBookFile(path, bytes, problem);
    if (read == ReadResult::Missing)
    {
        return false;
    }
    auto finish = [this]
    {
        NotifyText(Aspect::BookQuickDialChanged, std::string());
        NotifyValue(Aspect::BookLoadEnded, 0);
    };
    if (kioskMode)
    {
        finish();
        return false;
    }
    if (read == ReadResult::Read)
    {
        problem = CheckShape(bytes);
    }
    BookReader reader(*this);
    BookStreamer streamer(reader);
    if (problem.empty() && !streamer.Read(bytes) && !streamer.foreignRoot)
    {
        problem = "not well-formed XML";
    }
    if (!problem.empty())
    {
        // Keep the file from the next save, which would replace it with what the user enters.
        const std::string aside = MoveFileAside(path);
        DEBUG_ERROR("address book %s cannot be read (%s)%s%s", LogSafeText(path).c_str(), problem.c_str(),
                    aside.empty() ? "" : "; kept as ", LogSafeText(aside).c_str());
        finish();
        ShowNotice(kCorruptedCaption, kCorruptedText, path, GlobalConfigUi::IconError);
        return false;
    }
    if (streamer.foreignRoot)
    {
        const std::string aside = MoveFileAside(path);
        DEBUG_ERROR("address book %s holds no address book%s%s", LogSafeText(path).c_str(),
                    aside.empty() ? "" : "; kept as ", LogSafeText(aside).c_str());
        finish();
        return false;
    }
    if (reader.damaged)
    {
        // What was left out stays in the kept copy; the next save writes what was read.
        const std::string aside = MoveFileAside(path);
        DEBUG_ERROR("address book %s was read in part%s%s", LogSafeText(path).c_str(),
                    aside.empty() ? "" : "; the whole file is kept as ", LogSafeText(aside).c_str());
    }
    finish();
    return true;
}
