# Sourced by the scripts that start servers for the tests (nginx, proxies). A server started
# by root drops to `nobody` by default, and `nobody` cannot enter a clone that sits inside a
# folder only its owner may enter (root's home, a `mktemp -d` folder): it would answer 403
# or fail to read its files. So:
#   - a server that needs no other identity runs as the test's own user: put
#     $SERVER_USER_LINE (empty when not root, where servers do not switch) in its
#     configuration, in the server's own words (nginx: "user $SERVER_USER $SERVER_GROUP;",
#     tinyproxy: "User $SERVER_USER" and "Group $SERVER_GROUP");
#   - a server that must run as another user (to be told apart by an nft rule on the
#     socket's owner) keeps its files in a folder from `server_dir`, which every user can
#     read, outside the clone.
SERVER_USER=$(id -un)
SERVER_GROUP=$(id -gn)
server_is_root() { [ "$(id -u)" = 0 ]; }

# server_dir PREFIX: a new folder under ${TMPDIR:-/tmp} that every user can read and
# enter; prints its path. The caller removes it.
server_dir() {
    local d
    d=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    chmod 755 "$d"
    echo "$d"
}
