// Reads arbitrary bytes as an address book, saves the model and reads the saved file again:
// loading must never crash or hang, the save must succeed, and the second read must give
// the same book as the first.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/debug/context_member.h"
#include "config/config.h"
#include "fuzz/fuzz_user_file.h"
#include "gui/addressbook/address_book_model.h"
#include "languages/service/language.h"

namespace
{

// The document of the model plus what the document leaves out: the quick-dial texts.
std::string Snapshot(AddressBookModel& model)
{
    std::string text = model.ToXml();
    for (int32_t position = 0; position < model.GetQuickDialCount(); ++position)
        text += "\nquick dial " + std::to_string(position) + ": " + model.GetQuickDialName(position);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzUserFile("book.xml", data, size);

    // The settings the model reads live for the whole run; the model is made for each input and
    // ended with it (as the client's context makes and ends its own).
    static ContextMember<Language>* const language = new ContextMember<Language>();
    static ContextMember<Config>* const settings = new ContextMember<Config>();
    (void)language;
    (void)settings;
    ContextMember<AddressBookModel> member;
    AddressBookModel* model = &member.Get();
    model->Load(path);
    const std::string first = Snapshot(*model);
    if (!model->WriteFile(path))
        abort();
    if (!model->Load(path))
    {
        fprintf(stderr, "the saved book cannot be read:\n%s\n", first.c_str());
        abort();
    }
    AbortUnlessSameAfterSave("book changed by a save", first, Snapshot(*model));
    return 0;
}
