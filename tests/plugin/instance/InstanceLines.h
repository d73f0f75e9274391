// The line protocol between a two-process test and the nolva-test-instance program. Both directions use
// one line per message: a name, then fields "key=value" separated by single spaces. Commands to the instance
// are a name and positional words instead ("join 3 17"). In words and values a space, '%', '=', a control
// byte or a byte above 0x7e is written as '%' and two hex digits, so every line splits on spaces alone.
//
// Instance -> test:
//   ready pid=<pid>                                  once, when the game runs and commands are read
//   ok command=<name>                                a command done at once (init, leave and relay send)
//   error command=<name> reason=<text>               a command refused before anything was sent
//   failed command=<name> channel=<c> code=<n> category=<n>   a library failure callback
//   connected channel=<c>
//   room-joined channel=<c> room=<room id> member=<own member id>   (create and join)
//   room-left channel=<c>
//   relayed channel=<c>                              the library's relay success callback
//   member-joined channel=<c> member=<id>
//   member-left channel=<c> member=<id>
//   relay channel=<c> from=<member id> direct=<0|1> class=<class id> [text=<string>]   a relay heard
//   members channel=<c> ids=<id>,<id>,...            ascending
//   types ids=<type id>:<class path>,...             the facade's replicated game types, ascending id
//   spawned channel=<c> id=<network id>              an own racer's or garage's replica exists
//   copy id=<network id> owner=<member id> hidden=<0|1> tagged=1   a racer's copy, at its sync begin
//   copy-enabled id=<network id> hidden=<0|1>        the copy after the frame of its sync begin
//   variable id=<network id> name=<Laps|Tint|a garage's path> value=<text>   a copy's variable, at sync
//                                                    begin and each change (paths: GarageContent.h)
//   notify id=<network id> laps=<laps> count=<calls>  "OnRep_Laps" ran on a racer
//   garage-notify id=<network id> function=<name> on=<class> value=<text>   a garage's notify function ran
//                                                    on an object of that class; value: its variable then
//   greeted id=<network id> lap=<lap> from=<member id> room=<room id>   "Greet" ran on a racer; from and
//                                                    room are its context's
//   near id=<network id> distance=<units>            a racer or runner came within the distance asked
//   copy-gone id=<network id> destroy-event=<0|1>    a copy left the world (1: its OnDestroy ran)
//   gone id=<network id> destroy-event=<0|1>         an own racer left the world
//   bye                                              quit: the game is shut down next
//   objects channel=<c> paused=<0|1> ids=<id>,... initialised=<0|1>,... actors=<0|1>,...
//                                                    the room's network objects, ascending id, with their
//                                                    initialisation and whether an actor is bound
// Member ids are FNolvaRoomMember::Id (the low 32 bits of the member's key).
//
// Test -> instance (words after the name are positional):
//   init [applicationId]
//   connect <channel> <TCP|UDP|MULTIPORT> [host port]   host and port default to the ones given at start
//   create <channel>
//   join <channel> <room id>
//   leave <channel>
//   relay <channel> <text>
//   members <channel>
//   types
//   spawn <channel> [ChangeOwnership]                a racer in the channel's room; "spawned" follows.
//                                                    ChangeOwnership: its replica passes on when B's
//                                                    connection closes (otherwise it is deleted)
//   set <network id> <Laps|Tint|path> <value>        a variable of an own racer or garage, or a copy
//   destroy <network id>
//   register <function>                              a racer function every racer's sync begin makes a
//                                                    remote procedure of (RegisterNolvaRpc), from then on
//   call <network id> <function> <lap>               the procedure on the other members' racer, with an
//                                                    int32 argument (SendRpcToOtherMembers)
//   near <network id> <x> <y> <z> <distance>          "near" once the actor is that close to the point
//   garage <channel>                                 a garage (GarageContent.h) in the channel's room;
//                                                    "spawned" follows
//   quit
//   spawn-runner <channel> [ChangeOwnership]         a runner, as spawn does a racer
//   move <network id> <x> <y> <z>                    places an own racer or runner
//   join-paused <channel> <room id>                  join, other members' objects left uninitialised
//   pause <channel>                                  other members' new objects stay uninitialised
//   unpause <channel>                                completes them; their copy lines come before "ok"
//   objects <channel>
// More commands take the same shape: a name, then positional words; their answers are lines of the same
// form.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolva::plugin::test::instance
{

inline std::string EscapeWord(const std::string& Text)
{
    std::string Out;
    for (const unsigned char C : Text)
    {
        if (C <= 0x20 || C >= 0x7f || C == '%' || C == '=')
        {
            char Hex[4];
            std::snprintf(Hex, sizeof Hex, "%%%02X", C);
            Out += Hex;
        }
        else
            Out += static_cast<char>(C);
    }
    return Out;
}

// Nothing for a '%' without two hex digits after it.
inline std::optional<std::string> UnescapeWord(const std::string& Word)
{
    const auto Digit = [](char C) -> int
    {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        return -1;
    };
    std::string Out;
    for (size_t I = 0; I < Word.size(); ++I)
    {
        if (Word[I] != '%')
        {
            Out += Word[I];
            continue;
        }
        if (I + 2 >= Word.size())
            return std::nullopt;
        const int High = Digit(Word[I + 1]);
        const int Low = Digit(Word[I + 2]);
        if (High < 0 || Low < 0)
            return std::nullopt;
        Out += static_cast<char>(High * 16 + Low);
        I += 2;
    }
    return Out;
}

inline std::vector<std::string> SplitWords(const std::string& Line)
{
    std::vector<std::string> Words;
    size_t Start = 0;
    while (Start < Line.size())
    {
        const size_t End = Line.find(' ', Start);
        const size_t Stop = End == std::string::npos ? Line.size() : End;
        if (Stop > Start)
            Words.push_back(Line.substr(Start, Stop - Start));
        Start = Stop + 1;
    }
    return Words;
}

// One line from the instance: its name and its fields in order.
struct FInstanceLine
{
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Fields;

    // The field's value, or nothing.
    std::optional<std::string> Get(const std::string& Key) const
    {
        for (const auto& [K, V] : Fields)
            if (K == Key)
                return V;
        return std::nullopt;
    }
    FInstanceLine& With(std::string Key, std::string Value)
    {
        Fields.emplace_back(std::move(Key), std::move(Value));
        return *this;
    }
    std::string Format() const
    {
        std::string Out = EscapeWord(Name);
        for (const auto& [K, V] : Fields)
            Out += " " + EscapeWord(K) + "=" + EscapeWord(V);
        return Out;
    }
    // Nothing for a line without a name, a field without '=' or a bad escape.
    static std::optional<FInstanceLine> Parse(const std::string& Line)
    {
        const std::vector<std::string> Words = SplitWords(Line);
        if (Words.empty() || Words[0].find('=') != std::string::npos)
            return std::nullopt;
        FInstanceLine Parsed;
        const auto Name = UnescapeWord(Words[0]);
        if (!Name)
            return std::nullopt;
        Parsed.Name = *Name;
        for (size_t I = 1; I < Words.size(); ++I)
        {
            const size_t Equals = Words[I].find('=');
            if (Equals == std::string::npos)
                return std::nullopt;
            auto Key = UnescapeWord(Words[I].substr(0, Equals));
            auto Value = UnescapeWord(Words[I].substr(Equals + 1));
            if (!Key || !Value)
                return std::nullopt;
            Parsed.Fields.emplace_back(std::move(*Key), std::move(*Value));
        }
        return Parsed;
    }
};

// A command line: the name and its positional words, each escaped.
inline std::string FormatCommand(const std::vector<std::string>& Words)
{
    std::string Out;
    for (const std::string& Word : Words)
        Out += (Out.empty() ? "" : " ") + EscapeWord(Word);
    return Out;
}

// Appends the whole lines readable now from the non-blocking Fd, keeping a partial last line in Partial;
// false once the other end closed (or the read failed).
inline bool ReadLines(int Fd, std::string& Partial, std::vector<std::string>& Lines)
{
    char Buffer[4096];
    bool bOpen = true;
    for (;;)
    {
        const ssize_t Read = ::read(Fd, Buffer, sizeof Buffer);
        if (Read > 0)
        {
            Partial.append(Buffer, static_cast<size_t>(Read));
            continue;
        }
        if (Read < 0 && errno == EINTR)
            continue;
        bOpen = Read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        break;
    }
    size_t End;
    while ((End = Partial.find('\n')) != std::string::npos)
    {
        Lines.push_back(Partial.substr(0, End));
        Partial.erase(0, End + 1);
    }
    return bOpen;
}

} // namespace nolva::plugin::test::instance
