# Sourced by the scripts that make fresh systems: the Debian archive this machine's apt takes its
# packages from, so that no archive's name is written into the project.
#   debian_archive   prints the URI of the main archive (not the security one)

debian_archive() {
    local uri
    uri=$(
        {
            # deb822 sources: the URIs of the stanzas whose suites are not the security ones.
            cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
                /^[ \t]*$/ { if (uris != "" && suites !~ /-security/) print uris; uris = suites = ""; next }
                /^URIs:/ { uris = $2 }
                /^Suites:/ { suites = $0 }
                END { if (uris != "" && suites !~ /-security/) print uris }'
            # One-line sources.
            cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
                awk '$1 == "deb" && $0 !~ /-security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:/) { print $i; break } }'
        } | head -n1
    )
    [ -n "$uri" ] || { echo "no Debian archive found in this machine's apt sources" >&2; return 1; }
    echo "$uri"
}
