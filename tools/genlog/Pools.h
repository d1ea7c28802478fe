// SPDX-License-Identifier: MIT
// Name pools for the generated traffic: the organisation's users and aliases, the correspondents'
// domains in order of popularity, and the texts that servers and neighbouring daemons log.
#pragma once

#include <array>
#include <string_view>

namespace morvax::genlog::pools {

using namespace std::string_view_literals;

// First entry is the organisation's main domain and carries most of its mail.
inline constexpr std::array kLocalDomains = {"ejemplo.cu"sv, "correo.ejemplo.cu"sv,
                                             "ventas.ejemplo.cu"sv, "ejemplo.com.cu"sv};

// Mailbox owners on the server, most active first. Their uid is 1001 plus their position.
inline constexpr std::array kLocalUsers = {
    "ana"sv,
    "jperez"sv,
    "maria"sv,
    "carlos.diaz"sv,
    "yanet"sv,
    "luis"sv,
    "mariela"sv,
    "pedro"sv,
    "info"sv,
    "beatriz.gomez"sv,
    "ernesto"sv,
    "ventas"sv,
    "lisandra"sv,
    "raul.vega"sv,
    "isabel.castro"sv,
    "dayana"sv,
    "hector"sv,
    "yoel"sv,
    "elena.diaz"sv,
    "contabilidad"sv,
    "miguel"sv,
    "norma"sv,
    "osvaldo"sv,
    "pablo.hernandez"sv,
    "raquel"sv,
    "reinaldo"sv,
    "roberto"sv,
    "rosa"sv,
    "sandra.morales"sv,
    "sergio"sv,
    "teresa"sv,
    "ulises"sv,
    "vivian"sv,
    "yudith"sv,
    "zoila"sv,
    "aperez"sv,
    "cmartinez"sv,
    "daniel.ruiz"sv,
    "eduardo"sv,
    "fernando.lopez"sv,
    "gladys"sv,
    "ileana"sv,
    "jorge"sv,
    "jose.ramirez"sv,
    "karel"sv,
    "laura.sosa"sv,
    "leonel"sv,
    "maite"sv,
    "manuel.rodriguez"sv,
    "nestor"sv,
    "webmaster"sv,
    "rrhh"sv,
    "juridico"sv,
    "almacen"sv,
    "direccion.general"sv,
};

// Aliases expanded by the server into several mailboxes.
inline constexpr std::array kAliases = {"todos"sv,   "soporte"sv,       "informatica"sv,
                                        "consejo"sv, "lista-tecnica"sv, "comercial"sv};

// Programs that users' forward files pipe their mail into.
inline constexpr std::array kPrograms = {"\"|/usr/bin/procmail\""sv, "\"|/usr/bin/procmail -f-\""sv,
                                         "\"|exec /usr/local/bin/procmail || exit 75\""sv};

// Correspondents' domains, roughly in order of popularity; the country codes and generic
// top-level domains spread over the world as an organisation's mail does.
inline constexpr std::array kRemoteDomains = {
    "gmail.com"sv,
    "nauta.cu"sv,
    "infomed.sld.cu"sv,
    "yahoo.com"sv,
    "hotmail.com"sv,
    "yahoo.es"sv,
    "outlook.com"sv,
    "uh.cu"sv,
    "etecsa.cu"sv,
    "gmx.de"sv,
    "hotmail.es"sv,
    "yahoo.com.mx"sv,
    "cubarte.cult.cu"sv,
    "live.com"sv,
    "telefonica.net"sv,
    "uclv.edu.cu"sv,
    "icloud.com"sv,
    "prodigy.net.mx"sv,
    "unam.mx"sv,
    "cujae.edu.cu"sv,
    "web.de"sv,
    "yandex.ru"sv,
    "terra.com.br"sv,
    "uba.ar"sv,
    "orange.fr"sv,
    "libero.it"sv,
    "ugr.es"sv,
    "ucm.es"sv,
    "fibertel.com.ar"sv,
    "uol.com.br"sv,
    "mail.ru"sv,
    "aol.com"sv,
    "free.fr"sv,
    "t-online.de"sv,
    "btinternet.com"sv,
    "ox.ac.uk"sv,
    "uchile.cl"sv,
    "unal.edu.co"sv,
    "pucp.edu.pe"sv,
    "cantv.net"sv,
    "ucv.ve"sv,
    "ucr.ac.cr"sv,
    "adinet.com.uy"sv,
    "utoronto.ca"sv,
    "sympatico.ca"sv,
    "bigpond.com.au"sv,
    "unsw.edu.au"sv,
    "qq.com"sv,
    "163.com"sv,
    "naver.com"sv,
    "yahoo.co.jp"sv,
    "rediffmail.com"sv,
    "ntu.edu.sg"sv,
    "ukr.net"sv,
    "seznam.cz"sv,
    "wp.pl"sv,
    "abv.bg"sv,
    "freemail.hu"sv,
    "sapo.pt"sv,
    "telenet.be"sv,
    "xs4all.nl"sv,
    "bluewin.ch"sv,
    "chello.at"sv,
    "otenet.gr"sv,
    "mweb.co.za"sv,
    "debian.org"sv,
    "apache.org"sv,
    "un.org"sv,
    "who.int"sv,
    "comcast.net"sv,
    "verizon.net"sv,
    "mit.edu"sv,
    "stanford.edu"sv,
    "nasa.gov"sv,
    "upv.es"sv,
    "uv.mx"sv,
    "udg.mx"sv,
    "itesm.mx"sv,
    "unlp.edu.ar"sv,
    "usp.br"sv,
    "unicamp.br"sv,
    "uniandes.edu.co"sv,
    "usach.cl"sv,
    "uni.edu.pe"sv,
    "ucab.edu.ve"sv,
    "unan.edu.ni"sv,
    "usac.edu.gt"sv,
    "ues.edu.sv"sv,
    "up.ac.pa"sv,
    "intec.edu.do"sv,
    "uasd.edu.do"sv,
    "uprrp.edu"sv,
    "uniss.edu.cu"sv,
    "uo.edu.cu"sv,
    "ucf.edu.cu"sv,
    "upr.edu.cu"sv,
    "importadora-caribe.com.mx"sv,
    "agrocampo.com.ar"sv,
    "metalurgica-norte.es"sv,
    "turismo-sol.com"sv,
    "editorial-isla.org"sv,
    "noticias-deportes.net"sv,
    "transportes-andinos.com.bo"sv,
    "cafetalera.com.ec"sv,
    "pesquera-sur.cl"sv,
    "textiles-levante.es"sv,
    "boletines-ofertas.info"sv,
    "consultores-asociados.biz"sv,
    "viajes-atlantico.com.py"sv,
    "laboratorio-central.org.ve"sv,
    "astillero-baltico.de"sv,
    "olivar-toscano.it"sv,
    "maison-provence.fr"sv,
    "nordic-trade.se"sv,
    "fjord-shipping.no"sv,
    "helsinki-design.fi"sv,
    "copenhagen-foods.dk"sv,
    "dublin-software.ie"sv,
    "highland-wool.co.uk"sv,
    "kiwi-exports.co.nz"sv,
    "cairo-textiles.com.eg"sv,
    "lagos-energy.com.ng"sv,
    "nairobi-coffee.co.ke"sv,
    "hanoi-trade.vn"sv,
    "manila-shipping.com.ph"sv,
    "delhi-pharma.co.in"sv,
    "seoul-electronics.co.kr"sv,
    "osaka-machinery.co.jp"sv,
    "beijing-import.com.cn"sv,
    "angola-petroleos.co.ao"sv,
    "maputo-portos.co.mz"sv,
    "hanoi-university.edu.vn"sv,
};

// Given names, 35 entries, mostly Spanish with some from other languages; maria, ana and luis also
// appear in kLocalUsers. Being a std::array, the pool can go straight to Random::Pick, which
// returns each entry with chance 1/35.
inline constexpr std::array kFirstNames = {
    "juan"sv,   "maria"sv,  "jose"sv,   "carmen"sv, "luis"sv,  "ana"sv,    "carlos"sv,
    "laura"sv,  "jorge"sv,  "elena"sv,  "pedro"sv,  "sofia"sv, "miguel"sv, "lucia"sv,
    "david"sv,  "paula"sv,  "john"sv,   "mary"sv,   "peter"sv, "anna"sv,   "klaus"sv,
    "pierre"sv, "marco"sv,  "giulia"sv, "ivan"sv,   "olga"sv,  "wei"sv,    "kenji"sv,
    "raj"sv,    "fatima"sv, "ahmed"sv,  "ines"sv,   "tomas"sv, "rafael"sv, "diana"sv,
};

// Family names, 30 entries in five rows of six. Every entry is a lowercase ASCII word with no
// accents or umlauts, so it can stand in the local part of a mail address as it is.
inline constexpr std::array kLastNames = {
    "perez"sv,    "garcia"sv,  "rodriguez"sv, "gonzalez"sv, "fernandez"sv, "lopez"sv,
    "martinez"sv, "sanchez"sv, "ramirez"sv,   "torres"sv,   "flores"sv,    "rivera"sv,
    "smith"sv,    "johnson"sv, "brown"sv,     "muller"sv,   "schmidt"sv,   "dubois"sv,
    "rossi"sv,    "bianchi"sv, "ivanov"sv,    "petrova"sv,  "zhang"sv,     "tanaka"sv,
    "kumar"sv,    "silva"sv,   "santos"sv,    "costa"sv,    "novak"sv,     "jensen"sv,
};

// Role mailboxes, 12 names of a function rather than a person. info, ventas and rrhh are also in
// kLocalUsers, and admin is in kAttackedAccounts, so a name on its own does not tell which pool it
// came from.
inline constexpr std::array kRoleNames = {
    "info"sv,    "ventas"sv, "contacto"sv,    "admin"sv,    "noreply"sv,        "newsletter"sv,
    "soporte"sv, "rrhh"sv,   "facturacion"sv, "no-reply"sv, "notificaciones"sv, "secretaria"sv};

// How the servers of a correspondent's domain are named; the domain follows.
inline constexpr std::array kClientHostPrefixes = {
    "mail."sv, "smtp."sv, "mx."sv, "out."sv, "mail-out."sv, "relay."sv, "mta1."sv, "correo."sv};
// Host prefixes for the mail exchangers of a correspondent's domain, six entries. Like
// kClientHostPrefixes, each ends in a dot, so appending the domain gives a host name: "mx1." and
// "gmail.com" give "mx1.gmail.com".
inline constexpr std::array kExchangerPrefixes = {"mx."sv,  "mx1."sv,  "mail."sv,
                                                  "mx2."sv, "smtp."sv, "correo."sv};

// Four cipher names. The first two are TLS 1.3 suite names; the last two are OpenSSL's names for
// TLS 1.2 ECDHE-RSA suites with AES-GCM.
inline constexpr std::array kTlsCiphers = {"TLS_AES_256_GCM_SHA384"sv, "TLS_AES_128_GCM_SHA256"sv,
                                           "ECDHE-RSA-AES256-GCM-SHA384"sv,
                                           "ECDHE-RSA-AES128-GCM-SHA256"sv};

// Accounts whose scheduled jobs mail their output, with their uid/gid as logged.
struct SystemAccount {
    // Account name as logged; the same name may appear in several entries of the pool.
    std::string_view name;
    // Uid and gid kept together as one "uid/gid" text, for example "110/118" for nagios, so they
    // are written out as stored with no number formatting.
    std::string_view ids;
};
// Six entries, three of them root. A uniform draw over the array, as Random::Pick makes, gives
// root with chance 3/6, and www-data, backup and nagios with 1/6 each; the repetition is what
// weights the choice.
inline constexpr std::array kSystemAccounts = {
    SystemAccount{"root", "0/0"},     SystemAccount{"root", "0/0"},
    SystemAccount{"root", "0/0"},     SystemAccount{"www-data", "33/33"},
    SystemAccount{"backup", "34/34"}, SystemAccount{"nagios", "110/118"},
};

// Eight command lines kept verbatim with their shell operators (&&, ||, >, brackets and
// parentheses). None contains a newline, so each stays within a single log line.
inline constexpr std::array kCronCommands = {
    "command -v debian-sa1 > /dev/null && debian-sa1 1 1"sv,
    "test -x /usr/sbin/anacron || ( cd / && run-parts --report /etc/cron.daily )"sv,
    "cd / && run-parts --report /etc/cron.hourly"sv,
    "/usr/local/bin/respaldo-diario.sh"sv,
    "/usr/local/sbin/rotar-buzones.sh"sv,
    "/usr/bin/freshclam --quiet"sv,
    "[ -x /usr/lib/php/sessionclean ] && /usr/lib/php/sessionclean"sv,
    "/usr/local/bin/estadisticas-web.sh > /dev/null"sv,
};

// Five systemd unit descriptions: the human-readable text, not unit file names such as
// apt-daily.timer.
inline constexpr std::array kSystemdUnits = {
    "Daily apt download activities"sv, "Clean php session files"sv, "Rotate log files"sv,
    "Cleanup of Temporary Directories"sv, "Daily man-db regeneration"sv};

// Eight account names, none of which is in kLocalUsers; admin is also a role name in kRoleNames.
inline constexpr std::array kAttackedAccounts = {"oracle"sv,   "test"sv,   "admin"sv, "user"sv,
                                                 "postgres"sv, "ubuntu"sv, "git"sv,   "guest"sv};

}  // namespace morvax::genlog::pools
