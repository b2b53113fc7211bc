// address_book_bench [CONTACTS]: saves and loads an address book of CONTACTS contacts (32000 by
// default) through the client's own file code, and prints the time and the peak memory of each.
//
// Prints one JSON line: {"contacts":N,"fileBytes":B,"saveMs":S,"savePeakKiB":P,"loadMs":L,
// "loadPeakKiB":Q,"loadedContacts":M}. A peak is the process's highest resident size while
// that step ran (the kernel's mark is reset before it), so it includes what the book in the
// model holds already.
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "base/debug/context_member.h"
#include "base/debug/debug.h"
#include "config/config.h"
#include "gui/addressbook/address_book_model.h"
#include "languages/service/language.h"

namespace
{

// Gives freed memory back to the system and resets the peak resident size that VmHWM
// reports (Linux: "5" to clear_refs), so that a step's peak is its own.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmHWM:", 0) == 0)
        {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A contact as a user fills one in: names, an address, a mail address and a telephone number.
Contact MakeContact(int32_t id)
{
    Contact contact;
    contact.SetId(id);
    contact.SetForename("Forename " + std::to_string(id));
    contact.SetSurname("Surname " + std::to_string(id));
    contact.SetNickname("nick" + std::to_string(id));
    contact.SetAddress("sip:user" + std::to_string(id) + "@example.org");
    Address& address = contact.GetBusinessData().GetAddress();
    address.SetEmail("user" + std::to_string(id) + "@example.org");
    address.SetTelephoneNumber("+49 30 " + std::to_string(1000000 + id));
    address.SetStreet("Example Street");
    address.SetTown("Berlin");
    return contact;
}

} // namespace

int main(int argc, char** argv)
{
    const long contacts = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 32000;
    if (contacts < 1 || contacts > 100000)
    {
        std::fprintf(stderr, "usage: address_book_bench [CONTACTS (1..100000)]\n");
        return 2;
    }
    char folder[] = "/tmp/vorlan-address-book-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    Debug::SetDataDirectory(folder); // the log goes there, not into the figures
    const std::string book = std::string(folder) + "/book.xml";

    // The texts and settings the book reads, and the book itself.
    ContextMember<Language> language;
    ContextMember<Config> config;
    std::optional<ContextMember<AddressBookModel>> held(std::in_place);
    AddressBookModel* model = &held->Get();
    model->Load(book); // no file yet: an empty book with the predefined groups
    for (long i = 0; i < contacts; ++i)
    {
        model->AddContact(MakeContact(model->NextContactId()));
    }

    ResetPeak();
    auto start = std::chrono::steady_clock::now();
    const bool saved = model->WriteFile(book);
    const double saveMs = MsSince(start);
    const long savePeak = PeakKiB();
    struct stat info = {};
    stat(book.c_str(), &info);

    held.reset(); // the load starts from an empty model
    held.emplace();
    model = &held->Get();
    ResetPeak();
    start = std::chrono::steady_clock::now();
    const bool loaded = model->Load(book);
    const double loadMs = MsSince(start);
    const long loadPeak = PeakKiB();

    std::printf("{\"contacts\":%ld,\"fileBytes\":%lld,\"saveMs\":%.1f,\"savePeakKiB\":%ld,\"loadMs\":%.1f,"
                "\"loadPeakKiB\":%ld,\"loadedContacts\":%d}\n",
                contacts, static_cast<long long>(info.st_size), saveMs, savePeak, loadMs, loadPeak,
                model->GetContactCount());
    held.reset();
    unlink(book.c_str());
    std::string remove = std::string("rm -rf '") + folder + "'";
    if (std::system(remove.c_str()) != 0)
    {
        std::fprintf(stderr, "could not remove %s\n", folder);
    }
    return saved && loaded ? 0 : 1;
}
