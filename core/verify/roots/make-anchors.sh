#!/usr/bin/env bash
# Writes the built-in trust anchors into anchors/ beside this script, one file
# per row named by its label, and anchors.tsv (row, label, form, origin,
# SHA-256 of the stored file).
#   Rows 36-43 are the published roots, taken from Debian 12's ca-certificates
#   (20230311+deb12u1) and stored as DER.
#   Rows 1-35 and 44-45 are stand-ins: certificates with each row's subject,
#   key, issuer link and notAfter, made here with throwaway keys that are
#   deleted at the end, so that nobody can issue under them. They are replaced
#   by the providers' (and the deployer's) certificates before a distribution
#   build, which refuses stand-ins.
# Usage: make-anchors.sh [MOZILLA_DIR] (default /usr/share/ca-certificates/mozilla)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mozilla=${1:-/usr/share/ca-certificates/mozilla}
out=$here/anchors
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.crt

# row|label|form|issuer row (0: itself)|key|CN|notAfter (YYYYMMDD)|kind
rows=$(cat <<'ROWS'
1|arkimza-root-ecc-s1.crt|DER|0|P-521|ArkSigner ECC Kök Elektronik Sertifika Hizmet Sağlayıcısı S1|20330804|ca
2|arkimza-root-rsa-s1.crt|DER|0|rsa2048|ArkSigner Kök Elektronik Sertifika Hizmet Sağlayıcısı S1|20330617|ca
3|arkimza-subca-ecc-s1.crt|DER|1|P-521|ArkSigner E-imza NES ECC Hizmet Sağlayıcısı S1|20330804|ca
4|arkimza-subca-rsa-s1.crt|DER|2|rsa2048|ArkSigner Nitelikli Elektronik Hizmet Sağlayıcısı S1|20330704|ca
5|ayyildiz-intermediate.crt|DER|6|P-384|AYYILDIZ Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı Sürüm1|20310531|ca
6|ayyildiz-root.crt|DER|0|P-384|AYYILDIZ Kök Sertifika Hizmet Sağlayıcısı Sürüm1|20310531|ca
7|eguven-root-s6.crt|DER|0|rsa2048|E-GUVEN Kok Elektronik Sertifika Hizmet Saglayicisi S6|20300108|ca
8|eguven-root-s7.crt|DER|0|P-384|E-GÜVEN Kök Elektronik Sertifika Hizmet Sağlayıcısı S7|20300323|ca
9|eguven-root-s8.crt|DER|0|P-384|E-GÜVEN Kök Elektronik Sertifika Hizmet Sağlayıcısı S8|20360502|ca
10|eguven-subca-s8.crt|DER|9|P-384|E-GÜVEN Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı S8|20360328|ca
11|eguven-subca-s6.crt|DER|7|rsa2048|E-GUVEN Nitelikli Elektronik Sertifika Hizmet Saglayicisi S6|20291204|ca
12|eguven-subca-s7.crt|DER|8|P-384|E-GÜVEN Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı S7|20300216|ca
13|eimzatr-root-v2.crt|DER|0|rsa2048|Eimzatr Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2|20280115|ca
14|eimzatr-root-v3.crt|DER|0|P-384|Eimzatr Kök Sertifika Hizmet Sağlayıcısı - Sürüm 3|20301207|ca
15|eimzatr-subca-v2.crt|PEM|13|rsa2048|Eimzatr Sertifika Hizmet Sağlayıcısı - Sürüm 2|20280115|ca
16|eimzatr-subca-v3.crt|PEM|14|P-384|Eimzatr Sertifika Hizmet Sağlayıcısı - Sürüm 3|20301207|ca
17|etugra-root-ecc.crt|DER|0|P-384|E-Tugra Certification Authority Root NES ECC v3|20300228|ca
18|etugra-root-rsa.crt|DER|0|rsa4096|E-Tugra Certification Authority Root NES RSA v3|20300228|ca
19|etugra-subca-ecc.crt|DER|17|P-384|E-Tuğra Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı ECC v3|20300228|ca
20|etugra-subca-rsa.crt|DER|18|rsa2048|E-Tuğra Nitelikli Elektronik Sertifika Hizmet Sağlayıcısı RSA v3|20300228|ca
21|kamusm-kurumsal-root-v2.crt|PEM|0|P-384|KamuSM Kurumsal Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2|20420811|ca
22|kamusm-kurumsal-subca-v2.crt|PEM|21|P-384|Mali Mühür Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 3|20330928|ca
23|kamusm-mobil-mnes-root-v3.crt|DER|0|rsa2048|Kamu SM Mobil Kök Sertifika Hizmet Sağlayıcısı - Sürüm 2|20230115|ca
24|kamusm-mobil-mnes-subca-v3.crt|DER|23|rsa2048|KamuSM Mobil Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 3|20230115|ca
25|kamusm-nes-root-v5.crt|DER|0|rsa2048|Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 5|20230113|ca
26|kamusm-nes-subca-v5.crt|DER|25|rsa2048|Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 5|20230113|ca
27|kamusm-nes-root-v6.crt|DER|0|P-384|Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 6|20290806|ca
28|kamusm-nes-subca-v6.crt|PEM|27|P-384|Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 6|20290806|ca
29|kamusm-nes-root-v7.crt|DER|0|P-384|Kamu SM Kök Sertifika Hizmet Sağlayıcısı - Sürüm 7|20350922|ca
30|kamusm-nes-subca-v7.crt|PEM|29|P-384|Kamu Elektronik Sertifika Hizmet Sağlayıcısı - Sürüm 7|20350922|ca
31|turktrust-root-h7.crt|DER|0|P-384|TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H7|20300303|ca
32|turktrust-subca-h7.crt|DER|31|P-384|TÜRKTRUST Nitelikli Elektronik Sertifika Hizmetleri H7|20300201|ca
33|turktrust-root-h8.crt|DER|0|P-521|TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H8|20300407|ca
34|turktrust-subca-h8.crt|DER|33|P-521|TÜRKTRUST Nitelikli Elektronik Sertifika Hizmetleri H8|20300308|ca
35|turktrust-root-h9.crt|DER|0|P-384|TÜRKTRUST Elektronik Sertifika Hizmet Sağlayıcısı H9|20321028|ca
36|quovadis-root-ca1-g3.crt|DER|QuoVadis_Root_CA_1_G3.crt
37|quovadis-root-ca2-g3.crt|DER|QuoVadis_Root_CA_2_G3.crt
38|digicert-global-root-g2.crt|DER|DigiCert_Global_Root_G2.crt
39|globalsign-root-r3.crt|DER|GlobalSign_Root_CA_-_R3.crt
40|globalsign-root-r6.crt|DER|GlobalSign_Root_CA_-_R6.crt
41|dtrust-root-class3-ca2-2009.crt|DER|D-TRUST_Root_Class_3_CA_2_2009.crt
42|digicert-trusted-root-g4.crt|DER|DigiCert_Trusted_Root_G4.crt
43|sslcom-root-ca-rsa.crt|DER|SSL.com_Root_Certification_Authority_RSA.crt
44|kalvex-org-seal.crt|DER|0|rsa2048|Kalvex|20360621|seal
45|kalvex-org-root.crt|DER|0|rsa2048|Kalvex|20360621|ca
ROWS
)

cat > "$work/ext.cnf" <<'CNF'
[ca]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[seal]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
subjectKeyIdentifier = hash
CNF
# Some of the names are longer than the 64 characters openssl allows a
# commonName by default.
long_names='openssl_conf = openssl_init
[openssl_init]
stbl_section = stbl
[stbl]
commonName = min:1,max:256'
printf '%s\n[req]\ndistinguished_name = dn\n[dn]\n' "$long_names" > "$work/req.cnf"
mkdir -p "$work/db"
: > "$work/db/index.txt"
echo 1000 > "$work/db/serial"
cat > "$work/ca.cnf" <<CNF
$long_names
[ca]
default_ca = this
[this]
database = $work/db/index.txt
new_certs_dir = $work/db
serial = $work/db/serial
default_md = sha384
unique_subject = no
policy = any
[any]
commonName = supplied
countryName = optional
organizationName = optional
CNF

stand_in() {
  local row=$1 label=$2 form=$3 issuer=$4 key_kind=$5 cn=$6 until=$7 kind=$8
  local key=$work/$row.key
  case $key_kind in
    rsa*) openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:${key_kind#rsa}" -out "$key" 2>/dev/null ;;
    *) openssl genpkey -algorithm EC -pkeyopt "ec_paramgen_curve:$key_kind" -out "$key" 2>/dev/null ;;
  esac
  local subject="/C=TR/CN=$cn"
  # The organisation's seal and root carry its name as O and CN.
  if [ "$row" -ge 44 ]; then subject="/C=TR/O=$cn/CN=$cn"; fi
  openssl req -config "$work/req.cnf" -new -utf8 -key "$key" -subj "$subject" -out "$work/$row.csr" 2>/dev/null
  local signer=(-selfsign -keyfile "$key")
  [ "$issuer" = 0 ] || signer=(-cert "$work/$issuer.pem" -keyfile "$work/$issuer.key")
  openssl ca -batch -utf8 -config "$work/ca.cnf" "${signer[@]}" -in "$work/$row.csr" \
    -out "$work/$row.pem" -notext -preserveDN -startdate 20200101000000Z \
    -enddate "${until}235959Z" -extfile "$work/ext.cnf" -extensions "$kind" 2>/dev/null
  if [ "$form" = PEM ]; then
    cp "$work/$row.pem" "$out/$label"
  else
    openssl x509 -in "$work/$row.pem" -outform DER -out "$out/$label"
  fi
}

# Issuers first: a sub-CA may come before its root in the table.
for pass in roots issued; do
  while IFS='|' read -r row label form issuer key_kind cn until kind; do
    if [ "$row" -ge 36 ] && [ "$row" -le 43 ]; then continue; fi
    if [ "$pass" = roots ] && [ "$issuer" != 0 ]; then continue; fi
    if [ "$pass" = issued ] && [ "$issuer" = 0 ]; then continue; fi
    stand_in "$row" "$label" "$form" "$issuer" "$key_kind" "$cn" "$until" "$kind"
  done <<<"$rows"
done

manifest=$here/anchors.tsv
printf 'row\tlabel\tform\torigin\tsha256\n' > "$manifest"
while IFS='|' read -r row label form rest; do
  if [ "$row" -ge 36 ] && [ "$row" -le 43 ]; then
    openssl x509 -in "$mozilla/$rest" -outform DER -out "$out/$label"
    origin=published
  else
    origin=stand-in
  fi
  sum=$(sha256sum "$out/$label" | cut -d' ' -f1)
  printf '%s\t%s\t%s\t%s\t%s\n' "$row" "$label" "$form" "$origin" "$sum" >> "$manifest"
done <<<"$rows"
