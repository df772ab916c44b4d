/*
 * Checks the XML layer in both directions: trees built by hand are compared with exact text, and
 * text is parsed and inspected node by node. The writer tests fix the escaping and the forms of
 * empty elements, and the round trips show that the reader undoes them. The reader tests also set
 * its limits, refusing DOCTYPE, oversized input, too many attributes and malformed markup with
 * messages in Portuguese. The last test covers XmlTrecho, which finds a nested element and answers
 * its original bytes instead of a rebuilt tree.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "fiskaro/src/xml/xml_element.h"
#include "fiskaro/src/xml/xml_reader.h"
#include "fiskaro/src/xml/xml_trecho.h"

using namespace fiskaro;

TEST(XmlWriter, CompactFormWithOrderedAttributesAndEmptyForms)
{
    XmlElement raiz(QStringLiteral("NFe"));
    raiz.setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    // append returns the child held by raiz, so what is added through inf appears in the final
    // text.
    XmlElement& inf = raiz.append(XmlElement(QStringLiteral("infNFe")));
    inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe1"));
    inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.01"));  // replaced in place
    inf.appendText(QStringLiteral("a"), QStringLiteral("1"));
    // An absent Texto writes no element at all, while an empty one writes <vazio/>. Records rely
    // on this difference to leave out optional fields.
    inf.appendText(QStringLiteral("ausente"), Texto());
    inf.appendText(QStringLiteral("vazio"), Texto(QStringLiteral("")));
    XmlElement aberto(QStringLiteral("aberto"));
    // Forces a separate closing tag on an element that has no content, where the default form
    // would be <aberto/>.
    aberto.setNotSelfClosing(true);
    inf.append(aberto);
    XmlElement cdata(QStringLiteral("qrCode"));
    // CDATA content is written raw, so the "&" and "<" of the address are not escaped.
    cdata.setCData(QStringLiteral("https://x/?p=1&q=<2>"));
    inf.append(cdata);
    EXPECT_EQ(toXmlString(raiz),
              QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.01\" Id=\"NFe1\">"
                             "<a>1</a><vazio/><aberto></aberto><qrCode><![CDATA[https://x/?p=1&q=<2>]]></qrCode>"
                             "</infNFe></NFe>"));
}

TEST(XmlWriter, EscapesTextAndAttributesAsStored)
{
    // One input with its two expected forms, because text and attribute values follow different
    // escaping rules.
    struct Caso {
        const char16_t* entrada;
        const char16_t* texto;
        const char16_t* atributo;
    };
    // Quotes matter in attributes, and "]]>" may not appear raw in text. Tab and line breaks
    // become references in attributes because a parser would otherwise normalise them to spaces;
    // in text they stay as they are. Other control characters become hexadecimal references in
    // both places.
    const Caso casos[] = {
        {u"a&b", u"a&amp;b", u"a&amp;b"},
        {u"1<2", u"1&lt;2", u"1&lt;2"},
        {u"2>1", u"2>1", u"2>1"},
        {u"x]]>y", u"x]]&gt;y", u"x]]>y"},
        {u"\"aspas\" 'simples'", u"\"aspas\" 'simples'", u"&quot;aspas&quot; 'simples'"},
        {u"tab\tlf\ncr\r", u"tab\tlf\ncr\r", u"tab&#x9;lf&#xA;cr&#xD;"},
        {u"bell\u0007 esc\u001B del\u007F c1\u009F", u"bell&#x7; esc&#x1B; del&#x7F; c1&#x9F;",
         u"bell&#x7; esc&#x1B; del&#x7F; c1&#x9F;"},
        {u"Pão ç €", u"Pão ç €", u"Pão ç €"},
    };
    for (const Caso& c : casos) {
        XmlElement e(QStringLiteral("t"), QString::fromUtf16(c.entrada));
        e.setAttribute(QStringLiteral("a"), QString::fromUtf16(c.entrada));
        // The two-argument form of arg fills both places in one pass, so a percent sign in the
        // first value would not be taken for a marker.
        EXPECT_EQ(toXmlString(e), QStringLiteral("<t a=\"%1\">%2</t>").arg(QString::fromUtf16(c.atributo), QString::fromUtf16(c.texto)))
            << QString::fromUtf16(c.entrada).toStdString();
    }
}

TEST(XmlWriter, CDataHoldingTheEndMarkerIsSplit)
{
    XmlElement e(QStringLiteral("c"));
    e.setCData(QStringLiteral("a]]>b"));
    // The marker is cut between "]]" and ">": the first section ends with "a]]" and the second
    // starts with ">b", so neither holds the full "]]>".
    EXPECT_EQ(toXmlString(e), QStringLiteral("<c><![CDATA[a]]]]><![CDATA[>b]]></c>"));
    // The reader joins the adjoining sections back into a single text.
    EXPECT_EQ(parseXml(toXmlBytes(e)).text(), QStringLiteral("a]]>b"));
}

TEST(XmlReader, ReadsNamesAttributesTextAndOrderAsWritten)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n"
        "  <NFe><infNFe Id=\"NFe1\" versao=\"4.00\">\n"
        "    <det nItem=\"1\"><prod><xProd>P&amp;Q &lt;1&gt;</xProd><NCM/></prod></det>\n"
        "    <det nItem=\"2\"><prod><xProd> espaços  internos </xProd></prod></det>\n"
        "    <!-- comentário --><infAdic><infCpl><![CDATA[a<b]]></infCpl></infAdic>\n"
        "  </infNFe></NFe>\n"
        "  <ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignatureValue>AA==</ds:SignatureValue></ds:Signature>\n"
        "</nfeProc>";
    const XmlElement raiz = parseXml(xml);
    EXPECT_EQ(raiz.name(), QStringLiteral("nfeProc"));
    // The namespace declaration counts as an attribute and keeps its place, here before versao.
    ASSERT_EQ(raiz.attributes().size(), 2u);
    EXPECT_EQ(raiz.attributes()[0].name, QStringLiteral("xmlns"));
    EXPECT_EQ(raiz.attributes()[1].name, QStringLiteral("versao"));
    // The line breaks and indentation between child elements are not kept as the parent's text.
    EXPECT_TRUE(raiz.text().isEmpty());
    const XmlElement* inf = raiz.child(QStringLiteral("NFe"))->child(QStringLiteral("infNFe"));
    ASSERT_NE(inf, nullptr);
    const auto dets = inf->childrenNamed(QStringLiteral("det"));
    ASSERT_EQ(dets.size(), 2u);
    EXPECT_EQ(dets[0]->attribute(QStringLiteral("nItem")), QStringLiteral("1"));
    EXPECT_EQ(dets[0]->child(QStringLiteral("prod"))->childText(QStringLiteral("xProd")), QStringLiteral("P&Q <1>"));
    // An element that is present but empty gives an empty string, and one that is absent gives
    // nullopt. Code that reads optional fields depends on telling them apart.
    EXPECT_EQ(dets[0]->child(QStringLiteral("prod"))->childText(QStringLiteral("NCM")), QStringLiteral(""));
    EXPECT_EQ(dets[0]->child(QStringLiteral("prod"))->childText(QStringLiteral("cProd")), std::nullopt);
    // Spaces inside a leaf are content, so those at the edges and the double one in the middle are
    // kept.
    EXPECT_EQ(dets[1]->child(QStringLiteral("prod"))->childText(QStringLiteral("xProd")), QStringLiteral(" espaços  internos "));
    EXPECT_TRUE(inf->child(QStringLiteral("infAdic"))->child(QStringLiteral("infCpl"))->isCData());
    // A prefixed element keeps its prefix, so the unprefixed name does not find it.
    EXPECT_EQ(raiz.child(QStringLiteral("Signature")), nullptr);
    const XmlElement* sig = raiz.child(QStringLiteral("ds:Signature"));
    ASSERT_NE(sig, nullptr);
    EXPECT_EQ(sig->attribute(QStringLiteral("xmlns:ds")), QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
    EXPECT_EQ(sig->childText(QStringLiteral("ds:SignatureValue")), QStringLiteral("AA=="));
}

TEST(XmlReader, WriteThenReadGivesTheSameTree)
{
    XmlElement e(QStringLiteral("r"));
    // The tab and the newline survive because the writer turns them into references; written raw,
    // they would come back as spaces.
    e.setAttribute(QStringLiteral("a"), QStringLiteral("x\t\"y\"&<\n"));
    e.appendText(QStringLiteral("t"), QStringLiteral("]]> & < > \u007F \u009F \t"));
    e.append(XmlElement(QStringLiteral("vazio")));
    const QString uma = toXmlString(e);
    const XmlElement lido = parseXml(uma);
    // The trees are compared first and then the texts, so a difference that does not show in the
    // written form would still be caught.
    EXPECT_EQ(lido, e);
    EXPECT_EQ(toXmlString(lido), uma);
}

TEST(XmlReader, DecodesEveryEscapeOfAnAttributeValue)
{
    // The value of w checks that decoding happens once: "&#38;#38;" gives "&#38;", and a second
    // pass would wrongly reduce it to "&".
    const XmlElement e = parseXml(QByteArray("<a v=\"x&amp;y &#38; &#x26; &lt;&gt;&quot;&apos;&#10;\" w=\"&#38;#38;\" z=\"\"/>"));
    EXPECT_EQ(e.attribute(QStringLiteral("v")), QStringLiteral("x&y & & <>\"'\n"));
    EXPECT_EQ(e.attribute(QStringLiteral("w")), QStringLiteral("&#38;"));
    EXPECT_EQ(e.attribute(QStringLiteral("z")), QStringLiteral(""));
}

TEST(XmlReader, RefusesDoctypeEntitiesOversizeAndMalformedInput)
{
    // Puts the byte order mark FF FE before the string's 16-bit units, which is right on a
    // little-endian machine. Both sizes are given explicitly because UTF-16 bytes contain zeros
    // that would end a plain C string.
    auto utf16 = [](const char* texto) {
        const QString s = QString::fromUtf8(texto);
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    struct Caso {
        const char* nome;
        QByteArray xml;
        // A fragment the message must contain, which shows that the input was refused for the
        // expected reason and not for another.
        const char* trecho;
    };
    // The oversized case fills the limit with text, and its tags add 7 bytes beyond it.
    const Caso casos[] = {
        {"DTD interna com entidade", "<!DOCTYPE a [<!ENTITY x \"yyy\">]><a>&x;</a>", "DOCTYPE"},
        {"entidade externa", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", "DOCTYPE"},
        // In UTF-16 the declaration does not show in the bytes; the parsed document still has it.
        {"DTD em UTF-16", utf16("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"), "DOCTYPE"},
        {"entidade sem declaração", "<a>&x;</a>", "XML inválido"},
        {"marca sem fechar", "<a><b></a>", "XML inválido"},
        {"texto solto", "não é xml", "XML inválido"},
        {"vazio", "", "XML inválido"},
        {"grande demais", QByteArray("<a>") + QByteArray(kXmlTamanhoMaximo, 'x') + QByteArray("</a>"), "20 MB"},
        {"atributos demais", [] {
             // With 200000 attributes, a reader that compared each name with those before it would
             // take far too long. The limit has to act early, and the time check below confirms
             // it.
             QByteArray x("<a");
             for (int i = 0; i < 200000; ++i) x += " a" + QByteArray::number(i) + "=\"1\"";
             return x + "/>";
         }(), "mais de 64 atributos"},
    };
    for (const Caso& c : casos) {
        QElapsedTimer relogio;
        relogio.start();
        try {
            parseXml(c.xml);
            // Reached only when parseXml returns normally, so accepted input is reported as a
            // failure under the case's name.
            ADD_FAILURE() << c.nome << ": aceito";
        } catch (const XmlInvalidoException& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << c.nome << ": " << e.message().toStdString();
            // The parser's English texts stay in the log.
            for (const char* ingles : {"mismatch", "Opening and ending", "Start tag", "Document is empty", "expected"})
                EXPECT_FALSE(e.message().contains(QString::fromLatin1(ingles))) << c.nome << ": " << e.message().toStdString();
        }
        // The bound of five seconds is generous, so a slow machine passes while runaway parsing
        // does not.
        EXPECT_LT(relogio.elapsed(), 5000) << c.nome;
    }
    // Many attributes within the limit still read, in order.
    QByteArray muitos("<a");
    // Exactly 64 attributes, a0 to a63, is the largest count accepted.
    for (int i = 0; i < 64; ++i) muitos += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    const XmlElement lido = parseXml(muitos + "/>");
    // An ASSERT, so the test stops here instead of indexing past the end below.
    ASSERT_EQ(lido.attributes().size(), 64u);
    EXPECT_EQ(lido.attributes()[63].name, QStringLiteral("a63"));
    EXPECT_EQ(lido.attribute(QStringLiteral("a7")), QStringLiteral("7"));
}

// A nested element's own bytes: the first parent of that name, its direct child only (never a
// grandchild of the same name, nor one after the parent closed), past comments and CDATA.
TEST(XmlTrecho, FilhoDoPrimeiroCopiaOsBytesComoVieram)
{
    // Double spaces, mixed quotes, a newline and a closing tag inside CDATA would be lost or
    // misread if the element were rebuilt or searched as plain text. The comparison is byte for
    // byte, so the original slice has to come back.
    const QByteArray prot = "<protNFe  b='2' a=\"1\"><infProt Id=\"ID1\">\n <x/><![CDATA[</protNFe>]]></infProt></protNFe>";
    struct Caso {
        const char* nome;
        QByteArray documento;
        // nullopt means that nothing may be found.
        std::optional<QByteArray> esperado;
    };
    // The search stops at the first ret: when that one is empty, a protNFe in the second is not
    // used. Names are compared with their prefix, so n:ret is not ret.
    const std::vector<Caso> casos{
        {"no envelope", "<s:Env xmlns:s=\"u\"><s:Body><ret><!-- <protNFe/> --><a>1</a>" + prot + "</ret></s:Body></s:Env>", prot},
        {"vazio", "<r><ret><protNFe/></ret></r>", QByteArray("<protNFe/>")},
        {"neto não conta", "<r><ret><a><protNFe/></a></ret><protNFe/></r>", std::nullopt},
        {"só o primeiro pai", "<r><ret/><ret>" + prot + "</ret></r>", std::nullopt},
        {"sem pai", "<r>" + prot + "</r>", std::nullopt},
        {"pai com prefixo é outro nome", "<r xmlns:n=\"u\"><n:ret>" + prot + "</n:ret></r>", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const XmlTrecho t(c.documento);
        // The result is a view that owns no bytes, so it is used while t and the case's document
        // are still alive.
        const std::optional<QByteArrayView> achado = t.filhoDoPrimeiro("ret", "protNFe");
        // Presence is compared first, so that the expected value is dereferenced below only when
        // it exists.
        ASSERT_EQ(achado.has_value(), c.esperado.has_value());
        if (achado) EXPECT_EQ(achado->toByteArray(), *c.esperado);
    }
}
