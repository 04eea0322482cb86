#!/usr/bin/env python3
"""Serves the browser version's folder with Debian's nginx, configured here and run as the user
who starts it: the game at /runway/, compressed, with caching headers that let a browser keep the
versioned files for good and make it ask again for the page and its worker, the right types,
time-outs and a real listen backlog. It listens on 127.0.0.1 unless asked for every interface
(--lan); --https serves TLS with a certificate made here with openssl, signed by a certificate
authority of this machine's own that a phone can be told to trust (it signs for local addresses
only).

Usage: serve.py SITE_DIR [PORT] [--lan] [--https] [--state-dir DIR] [--tls-dir DIR]
"""
import argparse
import ipaddress
import os
import secrets
import socket
import subprocess
import sys
import time

NGINX = "/usr/sbin/nginx"
OPENSSL = "/usr/bin/openssl"
MOUNT = "/runway/"
# The networks the local certificate authority may sign for; a LAN address outside them is left
# out of the server's certificate.
LOCAL_NETWORKS = [ipaddress.ip_network(n) for n in (
    "127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "::1/128", "fc00::/7")]
LOCAL_DOMAINS = ("localhost", "local")
# Characters that would end or change an nginx or openssl value.
UNSAFE_IN_PATH = set('"\'\\$;{}\n\r#')

CONFIG = r"""# Written by web/serve.py for this run; changes are lost at the next start.
daemon off;
master_process on;
worker_processes 2;
worker_rlimit_nofile 4096;
pid "@STATE@/nginx.pid";
error_log stderr warn;
@USER@
events {
    worker_connections 2048;
}
http {
    # The combined format and, last, the bytes sent with the headers: what a visit costs.
    log_format runway '$remote_addr - $remote_user [$time_local] "$request" $status '
                      '$body_bytes_sent "$http_referer" "$http_user_agent" $bytes_sent';
    access_log "@STATE@/access.log" runway;
    client_body_temp_path "@STATE@/temp/body";
    proxy_temp_path "@STATE@/temp/proxy";
    fastcgi_temp_path "@STATE@/temp/fastcgi";
    uwsgi_temp_path "@STATE@/temp/uwsgi";
    scgi_temp_path "@STATE@/temp/scgi";

    types {
        text/html html;
        text/javascript js;
        application/wasm wasm;
        application/octet-stream data;
        application/manifest+json webmanifest;
        application/json json;
        image/png png;
    }
    default_type application/octet-stream;
    charset utf-8;
    charset_types text/javascript application/manifest+json application/json;

    sendfile on;
    tcp_nopush on;
    server_tokens off;
    log_not_found off;
    absolute_redirect off;
    # A slow or stalled client is dropped instead of holding a connection for good.
    client_header_timeout 10s;
    client_body_timeout 10s;
    send_timeout 30s;
    keepalive_timeout 15s;
    reset_timedout_connection on;
    client_max_body_size 1k;

    # The program's files come precompressed (gzip -9) from the site; the rest is compressed here.
    gzip on;
    gzip_comp_level 6;
    gzip_min_length 256;
    gzip_vary on;
    gzip_types text/javascript application/manifest+json application/json application/wasm
               application/octet-stream;

    server {
        listen @LISTEN@ backlog=1024;
        @TLS@
        root "@STATE@/root";
        index index.html;

        location = / {
            return 302 @MOUNT@;
        }
        location / {
            return 404;
        }
        # The page, its worker, manifest and icons: kept, but asked for again at each use.
        location @MOUNT@ {
            limit_except GET { deny all; }
            add_header Cache-Control "no-cache" always;
            add_header X-Content-Type-Options "nosniff" always;
        }
        # A versioned file never changes.
        location ~ "^@MOUNT@runway\.[0-9a-f]{16}\.(js|wasm|data)$" {
            limit_except GET { deny all; }
            gzip_static on;
            add_header Cache-Control "public, max-age=31536000, immutable" always;
            add_header X-Content-Type-Options "nosniff" always;
        }
    }
}
"""

TLS_LINES = """ssl_certificate "@CERT@";
        ssl_certificate_key "@KEY@";
        ssl_protocols TLSv1.2 TLSv1.3;"""

OPENSSL_CONFIG = """# Written by web/serve.py.
[req]
distinguished_name = subject
prompt = no
[subject]
CN = Runway
[authority]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
nameConstraints = critical, @permitted
[permitted]
{permitted}
[server]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = @names
[names]
{names}
"""


class ServeError(Exception):
    pass


def checked_path(path, what):
    path = os.path.abspath(path)
    if UNSAFE_IN_PATH & set(path):
        raise ServeError(f"{what} {path!r}: its path holds a character the server's configuration "
                         "cannot carry (one of \" ' \\ $ ; {{ }} #)")
    return path


def default_tls_dir():
    data = os.environ.get("XDG_DATA_HOME", "")
    if not os.path.isabs(data):
        data = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(data, "runway-https")


def lan_addresses():
    """This machine's IPv4 addresses on its networks (not loopback), as `hostname -I` lists
    them: the server listens on IPv4."""
    try:
        words = subprocess.run(["hostname", "-I"], capture_output=True, text=True, timeout=10,
                               check=True).stdout.split()
    except (OSError, subprocess.SubprocessError):
        return []
    found = []
    for word in words:
        try:
            address = ipaddress.ip_address(word)
        except ValueError:
            continue
        if address.version == 4:
            found.append(address)
    return found


def is_local(address):
    return any(address in network for network in LOCAL_NETWORKS)


def openssl(*args):
    try:
        subprocess.run([OPENSSL, *args], check=True, capture_output=True, text=True, timeout=60)
    except FileNotFoundError as e:
        raise ServeError(f"{OPENSSL} is missing (the package openssl)") from e
    except subprocess.CalledProcessError as e:
        raise ServeError(f"openssl {args[0]} failed: {e.stderr.strip()}") from e


def openssl_ok(*args):
    return subprocess.run([OPENSSL, *args], capture_output=True, timeout=60).returncode == 0


def certificate_domains():
    """The names the server's certificate is for: localhost, and this machine's name on the
    local network (NAME.local) where it has a plain one."""
    label = "".join(c for c in socket.gethostname() if c.isalnum() or c == "-")
    return ["localhost"] + ([label + ".local"] if label and label == socket.gethostname() else [])


def ensure_certificates(tls_dir, addresses):
    """The server's certificate and key for localhost and `addresses`, and the certificate of the
    authority that signed it, made when missing, expiring or not covering those addresses. The
    authority is made once and kept, so a phone told to trust it goes on trusting it."""
    tls_dir = checked_path(tls_dir, "the certificate folder")
    os.makedirs(tls_dir, mode=0o700, exist_ok=True)
    os.chmod(tls_dir, 0o700)  # the private keys are in here
    ca_key, ca_cert = os.path.join(tls_dir, "ca.key"), os.path.join(tls_dir, "ca.crt")
    key, cert = os.path.join(tls_dir, "server.key"), os.path.join(tls_dir, "server.crt")
    names_file, config = os.path.join(tls_dir, "server.names"), os.path.join(tls_dir, "openssl.cnf")

    dns = certificate_domains()
    ips = [ipaddress.ip_address("127.0.0.1"), ipaddress.ip_address("::1")]
    ips += [a for a in addresses if is_local(a) and a not in ips]
    names = [f"DNS.{i} = {n}" for i, n in enumerate(dns)]
    names += [f"IP.{i} = {a}" for i, a in enumerate(ips)]
    permitted = [f"permitted;DNS.{i} = {d}" for i, d in enumerate(LOCAL_DOMAINS)]
    permitted += [f"permitted;IP.{i} = {n.network_address}/{n.netmask}"
                  for i, n in enumerate(LOCAL_NETWORKS)]
    with open(config, "w", encoding="utf-8") as f:
        f.write(OPENSSL_CONFIG.format(permitted="\n".join(permitted), names="\n".join(names)))

    old_umask = os.umask(0o077)
    try:
        made_authority = False
        if not (os.path.exists(ca_key) and openssl_ok("x509", "-in", ca_cert, "-noout",
                                                      "-checkend", str(30 * 86400))):
            openssl("req", "-x509", "-new", "-config", config, "-extensions", "authority",
                    "-newkey", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-noenc",
                    "-keyout", ca_key, "-out", ca_cert, "-days", "3650",
                    "-subj", f"/CN=Runway local server authority ({dns[-1]})")
            made_authority = True
        wanted = "\n".join(names) + "\n"
        try:
            with open(names_file, encoding="utf-8") as f:
                same_names = f.read() == wanted
        except OSError:
            same_names = False
        if (made_authority or not same_names or not os.path.exists(key) or
                not openssl_ok("verify", "-CAfile", ca_cert, cert) or
                not openssl_ok("x509", "-in", cert, "-noout", "-checkend", str(30 * 86400))):
            request = os.path.join(tls_dir, "server.csr")
            openssl("req", "-new", "-config", config, "-newkey", "EC", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-noenc", "-keyout", key, "-out", request,
                    "-subj", "/CN=Runway local server")
            # 397 days: the longest a phone accepts for a server's certificate.
            openssl("x509", "-req", "-in", request, "-CA", ca_cert, "-CAkey", ca_key,
                    "-set_serial", str(secrets.randbits(63)), "-days", "397", "-extfile", config,
                    "-extensions", "server", "-out", cert)
            os.remove(request)
            with open(names_file, "w", encoding="utf-8") as f:
                f.write(wanted)
    finally:
        os.umask(old_umask)
    return cert, key, ca_cert


def write_config(site_dir, state_dir, port, lan=False, tls=None):
    """Writes the server's configuration and folders under `state_dir`; returns the file."""
    site_dir = checked_path(site_dir, "the site")
    state_dir = checked_path(state_dir, "the server's folder")
    if not os.path.isfile(os.path.join(site_dir, "index.html")):
        raise ServeError(f"{site_dir} has no index.html: build the browser version first "
                         "(bash web/build.sh)")
    if not 1 <= port <= 65535:
        raise ServeError(f"port {port}: not between 1 and 65535")
    for sub in ("root", "temp"):
        os.makedirs(os.path.join(state_dir, sub), exist_ok=True)
    # The site is reached through a link, so a rebuild shows at once.
    link = os.path.join(state_dir, "root", MOUNT.strip("/"))
    if os.path.islink(link) or os.path.exists(link):
        os.remove(link)
    os.symlink(site_dir, link)

    listen = f"{'0.0.0.0' if lan else '127.0.0.1'}:{port}"
    tls_lines = ""
    if tls:
        cert, key = (checked_path(p, "the certificate") for p in tls)
        listen += " ssl http2"
        tls_lines = TLS_LINES.replace("@CERT@", cert).replace("@KEY@", key)
    # Run as root, nginx would hand its workers to another user, who may not read the site.
    user = ""
    if os.geteuid() == 0:
        user = "user root root;"
    text = (CONFIG.replace("@STATE@", state_dir).replace("@LISTEN@", listen)
            .replace("@TLS@", tls_lines).replace("@MOUNT@", MOUNT).replace("@USER@", user))
    path = os.path.join(state_dir, "nginx.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def nginx_command(state_dir, config):
    if not os.access(NGINX, os.X_OK):
        raise ServeError(f"{NGINX} is missing (the package nginx; bash test.sh --install-only "
                         "installs it)")
    return [NGINX, "-p", state_dir, "-c", config, "-e", "stderr"]


class Server:
    """The configured nginx as a child process, for tests: started, answering, stopped."""

    def __init__(self, site_dir, state_dir, port, lan=False, tls=None):
        self.state_dir, self.port = os.path.abspath(state_dir), port
        self.config = write_config(site_dir, state_dir, port, lan, tls)
        self.log = open(os.path.join(self.state_dir, "error.log"), "ab")
        self.process = subprocess.Popen(nginx_command(self.state_dir, self.config),
                                        stdout=self.log, stderr=self.log)
        deadline = time.time() + 20
        while True:
            if self.process.poll() is not None:
                self.log.close()
                with open(os.path.join(self.state_dir, "error.log"), errors="replace") as f:
                    raise ServeError(f"nginx stopped at start: {f.read().strip()}")
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.time() > deadline:
                    self.stop()
                    raise ServeError(f"nginx never listened on port {port}")
                time.sleep(0.05)

    def access_log(self):
        try:
            with open(os.path.join(self.state_dir, "access.log"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(site_dir, state_dir, port=None, lan=False, tls=None):
    """A Server on `port`, or on a free one (a port taken between the look and nginx's start is
    tried again with another)."""
    for attempt in range(3):
        try:
            return Server(site_dir, state_dir, port or free_port(), lan, tls)
        except ServeError:
            if port or attempt == 2:
                raise
    raise AssertionError("unreachable")


def main():
    parser = argparse.ArgumentParser(description="Serves the browser version with nginx.")
    parser.add_argument("site", help="the site's folder (build-web/site)")
    parser.add_argument("port", nargs="?", type=int, default=8080, help="default 8080")
    parser.add_argument("--lan", action="store_true",
                        help="listen on every interface, not only on 127.0.0.1")
    parser.add_argument("--https", action="store_true", help="serve HTTPS")
    parser.add_argument("--state-dir", help="where the configuration, logs and temporary files "
                        "go (default: a folder server/ beside the site)")
    parser.add_argument("--tls-dir", help="where the certificates are kept (default: "
                        "$XDG_DATA_HOME/runway-https or ~/.local/share/runway-https)")
    args = parser.parse_args()
    state_dir = args.state_dir or os.path.join(os.path.dirname(os.path.abspath(args.site)),
                                               "server")
    try:
        addresses = lan_addresses() if args.lan else []
        tls, authority = None, None
        if args.https:
            cert, key, authority = ensure_certificates(args.tls_dir or default_tls_dir(),
                                                       addresses)
            tls = (cert, key)
        config = write_config(args.site, state_dir, args.port, args.lan, tls)
        command = nginx_command(os.path.abspath(state_dir), config)
    except ServeError as e:
        sys.exit(f"serve: {e}")

    scheme = "https" if args.https else "http"
    print(f"Runway in the browser: {scheme}://127.0.0.1:{args.port}{MOUNT}")
    for address in addresses:
        print(f"  from another device on this network: {scheme}://{address}:{args.port}{MOUNT}")
    if args.lan and not args.https:
        print("  A phone plays at that address but cannot install the game or play it offline:"
              " browsers allow that only on a secure origin (HTTPS, or localhost). Add --https.")
    if authority:
        print(f"  To install on a phone, have it trust this machine's certificate authority once:"
              f" {authority} (Android: Settings > Security > Encryption & credentials > Install a"
              f" certificate > CA certificate; iPhone: open the file, install the profile, then"
              f" turn on full trust in Settings > General > About > Certificate Trust Settings)."
              f" It signs for local addresses only.")
        skipped = [str(a) for a in addresses if not is_local(a)]
        if skipped:
            print(f"  Not in the certificate (not a local network address): {', '.join(skipped)}")
    print("Stop with Ctrl-C.", flush=True)
    os.execv(command[0], command)


if __name__ == "__main__":
    main()
