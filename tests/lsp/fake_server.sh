#!/bin/bash
# A language server of the tests' own that speaks UTF-16 columns only (it
# never names an offset encoding), so that the client's conversions show:
# - an opened document gets one diagnostic, at UTF-16 columns 4 to 7 of its
#   first line;
# - a completion answers with one item whose label is the position it was
#   asked at, "line:character", as the server saw it;
# - "FAKE_MODE=refuse" answers initialize with an error.
export LC_ALL=C
send() {
    printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"
}
while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
    Content-Length:*) length=${line#*: } ;;
    "")
        IFS= read -r -N "$length" body || exit 0
        [[ $body =~ \"id\":([0-9]+) ]] && id=${BASH_REMATCH[1]} || id=
        [[ $body =~ \"method\":\"([^\"]+)\" ]] && method=${BASH_REMATCH[1]} || method=
        [[ $body =~ \"uri\":\"([^\"]+)\" ]] && uri=${BASH_REMATCH[1]} || uri=
        case $method in
        initialize)
            if [[ $FAKE_MODE == refuse ]]; then
                send '{"jsonrpc":"2.0","id":'"$id"',"error":{"code":-32603,"message":"no"}}'
            else
                # Junk between messages is skipped by the client.
                printf 'starting\n'
                send '{"jsonrpc":"2.0","id":'"$id"',"result":{"capabilities":{}}}'
            fi
            ;;
        textDocument/didOpen)
            send '{"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":"'"$uri"'","diagnostics":[{"range":{"start":{"line":0,"character":4},"end":{"line":0,"character":7}},"severity":1,"message":"here"}]}}'
            ;;
        textDocument/completion)
            [[ $body =~ \"position\":\{\"character\":([0-9]+),\"line\":([0-9]+)\} ]]
            send '{"jsonrpc":"2.0","id":'"$id"',"result":[{"label":"'"${BASH_REMATCH[2]}:${BASH_REMATCH[1]}"'"}]}'
            ;;
        shutdown) send '{"jsonrpc":"2.0","id":'"$id"',"result":null}' ;;
        exit) exit 0 ;;
        esac
        ;;
    esac
done
