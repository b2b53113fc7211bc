// Reads arbitrary bytes as an address book, saves the model and reads the saved file again:
// loading must never crash or hang, the save must succeed, and the second read must give
// the same book as the first.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_data_home.h"
#include "mods/gui/addressbook/address_book_model.h"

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
    static const std::string dataDirectory = MakeFuzzDataHome();
    Config::GetDataDirectory(); // creates it
    EmptyFuzzDataDirectory(dataDirectory);
    const std::string path = dataDirectory + "/book.xml";
    WriteFuzzFile(path, data, size);

    AddressBookModel* model = AddressBookModel::GetInstance();
    model->Load(path);
    const std::string first = Snapshot(*model);
    if (!model->WriteFile(path))
        abort();
    if (!model->Load(path))
    {
        fprintf(stderr, "the saved book cannot be read:\n%s\n", first.c_str());
        abort();
    }
    const std::string second = Snapshot(*model);
    if (first != second)
    {
        fprintf(stderr, "book changed by a save:\n--- first\n%s\n--- second\n%s\n", first.c_str(),
                second.c_str());
        abort();
    }
    AddressBookModel::DeleteInstance();
    return 0;
}
