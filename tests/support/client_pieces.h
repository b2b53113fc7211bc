// ClientPieces: the long-lived client objects a test needs (the language, the settings, the
// event bridge, the conference family ...), in place of the application's context.
#pragma once

#include <algorithm>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/debug/context_member.h"

// Owns ContextMember<T> objects: each class's GetInstance hands out the piece made for it (and
// a class without one ends the process with a log line). The pieces end in reverse order of
// their making, as the context's members do. A test that starts the program anew ends its
// pieces (End, Clear) and makes them again.
class ClientPieces
{
public:
    ClientPieces() = default;
    ~ClientPieces() { Clear(); }
    ClientPieces(const ClientPieces&) = delete;
    ClientPieces& operator=(const ClientPieces&) = delete;

    template <class T, class... Args> T& Make(Args&&... args)
    {
        auto piece = std::make_shared<ContextMember<T>>(std::forward<Args>(args)...);
        T& object = piece->Get();
        pieces_.push_back(Piece{std::type_index(typeid(T)), std::move(piece)});
        return object;
    }

    // Makes each of the classes that has no piece yet, in the order given.
    template <class... T> void Ensure() { (EnsureOne<T>(), ...); }

    // Whether a piece of the class lives (made here or elsewhere).
    template <class T> static bool Has() { return ContextMember<T>::Find() != nullptr; }

    // Ends the piece of the class made here, if any; the others stay.
    template <class T> void End()
    {
        const std::type_index type(typeid(T));
        auto found = std::find_if(pieces_.rbegin(), pieces_.rend(),
                                  [&type](const Piece& piece) { return piece.type == type; });
        if (found == pieces_.rend())
            return;
        std::shared_ptr<void> gone = std::move(found->object);
        pieces_.erase(std::next(found).base());
        gone.reset();
    }

    // Ends every piece, the last made first.
    void Clear()
    {
        while (!pieces_.empty())
        {
            std::shared_ptr<void> gone = std::move(pieces_.back().object);
            pieces_.pop_back();
            gone.reset();
        }
    }

private:
    struct Piece
    {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    template <class T> void EnsureOne()
    {
        if (!Has<T>())
            Make<T>();
    }

    std::vector<Piece> pieces_;
};

// The pieces of a whole test program, made before its first test and ended after its last (as
// the client keeps them for its run). A test file that needs them registers it once:
//   const auto* const kPieces = ::testing::AddGlobalTestEnvironment(new ClientPiecesEnvironment<Language,
//   Config>);
template <class... T> class ClientPiecesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { pieces_.Ensure<T...>(); }
    void TearDown() override { pieces_.Clear(); }

private:
    ClientPieces pieces_;
};
