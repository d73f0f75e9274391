// The nolva-devserver help text: every service, every flag with its default, where the secrets come from
// and what the program prints.
#include "devserver/app/CommandLine.h"

namespace nolva::devserver
{

// One fixed text, built without reading the configuration, so each default and limit in it is
// typed by hand and has to be changed together with the code it describes. The master default 9123
// and room default 9124 repeat kDefaultMasterPort and kDefaultRoomPort; with the latter the
// multi-port listener takes N+1, which is 9125. The field order shown for the ready line repeats
// the listener table in ReadyLine, and the 1008 for a missing application id appears again in the
// warning that main prints. Launchers and people both rely on these staying equal.
std::string HelpText()
{
    // A raw string literal, so quotes, backslashes and line breaks stand in the text exactly as
    // typed and nothing needs escaping. It ends at the first closing parenthesis followed directly
    // by a double quote; a help line containing that pair would cut the text short, and a longer
    // delimiter would then be needed. The text starts right after the opening parenthesis, which
    // avoids a blank first line, and its last line break comes before the closing one. That final
    // newline matters because main writes the text with fputs, which adds none.
    return R"(Usage: nolva-devserver [flags]

A local master and room server for development and tests. Its services:
  login        by application id (and, with --sessions, session challenge and restore), on every listener
  clock        clock sync, on every listener (moved by --clock-skew-ms)
  records      the record store (create, get, set, delete, search, count), on every listener
  directory    on the master: the nodes (each room listener is the node "TCP", "UDP" or "MULTIPORT") and
               the node rooms, searched by condition; nodes changed only by the node administrator
  rooms        on the room listeners: match rooms (create, join, leave, set, set member, kick, delete,
               search, count) and the four relays between members, with the RPC permission check
  replicas     on the room listeners: the objects room members share, with owners and hand-over
  http auth    with --http-auth-port or --tls-self-signed: POST an access token for a session

Flags:
  --host ADDR                 address every listener binds (default 127.0.0.1)
  --master-port N             master server port, TCP (default 9123; 0: chosen by the system)
  --room-port N               room ports: TCP and reliable UDP on N, multi-port on N+1 (TCP handshake and
                              UDP); default 9124; 0: every room port chosen by the system
  --protocols LIST            room listeners to open, comma-separated from tcp,rudp,multiport (default all)
  --sessions                  a login opens a session (SessionLoginResponse); serves session challenge
                              and restore
  --nonce-lifetime MS         how long a session-challenge nonce stays usable (default 30000)
  --heartbeat-interval MS     heartbeat the multi-port listener asks clients for (default 0: none)
  --heartbeat-timeout MS      multi-port heartbeat time-out (default 0: none); both must be set to use it
  --log-level LEVEL           trace, debug, info (default), warn or error
  --app-id-file PATH          read the application ids from PATH, one per line ('#' starts a comment)
  --node-admin-id-file PATH   read the node-administrator application id from PATH (one id): a login
                              with it may create, change and delete the master's node records
  --node-auth-url URL         the "authUrl" property the room listeners are listed with (default: the
                              HTTP session endpoint's URL when it runs, else none)
  --http-auth-port N          serve the HTTP session endpoint (POST {"access_token"} to /session) on port
                              N (0: chosen by the system); needs --sessions to hand out sessions
  --http-auth-key-file PATH   PEM private key: with --http-auth-cert-file the endpoint serves https;
                              without both it serves plain http, and only on a loopback --host
  --http-auth-cert-file PATH  PEM certificate of that key
  --http-auth-connections-per-address N
                              the endpoint's connections from one source address at once (default 8;
                              0: no cap but its 64 in all); raise it when clients share a proxy
  --access-token-file PATH    read the endpoint's access tokens from PATH, one per line ('#' starts a
                              comment); each token is one user
  --max-relays-per-second N   relays one connection may send in one second of the server's clock; the
                              ones beyond fail with 5000 (default 0: no limit)
  --rpc-permissions-file PATH the permission kind of each remote procedure relayed in rooms, one
                              "name-or-hash kind" a line (a procedure name or its hash; kind 0 to 4:
                              Anyone, ToRoomOwner, FromRoomOwner, ToObjectOwner, FromObjectOwner; '#'
                              starts a comment); a refused call fails with 6002 or 6000 and reaches
                              nobody (default: none, relays pass unread; the file at most 1 MiB)
  --clock-skew-ms MS          added to the server's clock in clock-sync answers (default 0; -MS: behind)
  --tls-self-signed FILE      make a key and a self-signed certificate for --host at start, serve the
                              HTTP session endpoint over https with them (on --http-auth-port, else on a
                              port the system chooses) and write the certificate to FILE for clients to
                              trust (no --http-auth-key-file or --http-auth-cert-file with it)
  --drop-relay-notifications  fault mode: relays are answered but reach no member
  --help                      print this text and exit

Application ids are secrets, so no flag takes one as its value (it would show in process lists): give
them with --app-id-file or in the environment variable NOLVA_APP_IDS (comma-separated); both may be
used. With no application id every login fails with 1008 (ApplicationIdRequired). The node-administrator
id, also a secret, comes from --node-admin-id-file or NOLVA_NODE_ADMIN_ID; without one no node record
can be changed. Access tokens are secrets too: --access-token-file or NOLVA_ACCESS_TOKENS (comma-separated);
with none every POST to the endpoint answers 401. A token holding a backslash or a double quote is
refused at start: no client's request can carry it.

At start the server prints the ports it bound, one line per listener ("master tcp 9123", ...), then one
ready line with the real addresses, one key=value field for each listener that runs, in this order:
  ready master=HOST:PORT tcp=HOST:PORT rudp=HOST:PORT multiport=HOST:PORT auth=URL
(tcp, rudp and multiport are the nodes the master lists; multiport gives its TCP handshake port; auth is
the session endpoint's URL; an IPv6 host is written in brackets). SIGINT or SIGTERM stops it: it prints
"stopped" and exits 0.
)";
}

} // namespace nolva::devserver
