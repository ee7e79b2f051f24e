<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the reader's display document (tmpdsp.xml): the channel heading
     and its items, navy on white. Every value is written as text. The layout
     keeps to what both the reader's text browser and a web engine draw alike:
     tables with cell padding and cell colours, class selectors, no padding,
     borders or margins on blocks of their own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="rss/channel/title"/></title>
        <style type="text/css">
          body { margin: 0; background-color: #ffffff; color: #1b2a41;
                 font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; }
          td { font-size: 10pt; }
          .kanal { background-color: #102a5c; color: #ffffff; }
          .kanal-tytul { margin: 0; font-size: 14pt; font-weight: bold; color: #ffffff; }
          .kanal-link { color: #ffffff; }
          .kanal-opis { margin: 6px 0 0 0; color: #d6e0f5; }
          .news { border-bottom: 1px solid #c8d3ea; }
          .news-tytul { margin: 0 0 4px 0; font-size: 11pt; font-weight: bold; color: #102a5c; }
          .news-link { color: #102a5c; text-decoration: none; }
          .dane { margin: 0 0 4px 0; color: #5a6a8a; font-size: 8.5pt; }
          .opis { margin: 0; white-space: pre-wrap; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="rss/channel"/>
      </body>
    </html>
  </xsl:template>

  <!-- True for the addresses that may become links: web, ftp and mail. -->
  <xsl:template name="link-allowed">
    <xsl:param name="address"/>
    <xsl:variable name="a" select="translate(normalize-space($address),
        'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
    <xsl:if test="starts-with($a, 'http://') or starts-with($a, 'https://')
                  or starts-with($a, 'ftp://') or starts-with($a, 'mailto:')">yes</xsl:if>
  </xsl:template>

  <xsl:template match="channel">
    <xsl:if test="normalize-space(title) != '' or normalize-space(description) != ''">
      <table width="100%" cellspacing="0" cellpadding="12" border="0">
        <tr><td class="kanal" bgcolor="#102a5c">
          <xsl:variable name="linked">
            <xsl:call-template name="link-allowed"><xsl:with-param name="address" select="link"/></xsl:call-template>
          </xsl:variable>
          <p class="kanal-tytul">
            <xsl:choose>
              <xsl:when test="$linked = 'yes'">
                <a class="kanal-link" href="{link}"><xsl:value-of select="title"/></a>
              </xsl:when>
              <xsl:otherwise><xsl:value-of select="title"/></xsl:otherwise>
            </xsl:choose>
          </p>
          <xsl:if test="normalize-space(description) != ''">
            <p class="kanal-opis"><xsl:value-of select="description"/></p>
          </xsl:if>
        </td></tr>
      </table>
    </xsl:if>
    <table width="100%" cellspacing="0" cellpadding="8" border="0">
      <xsl:apply-templates select="item"/>
    </table>
  </xsl:template>

  <!-- One row an item; the detail line's parts are kept apart by spaces. -->
  <xsl:template match="item">
    <tr><td class="news">
      <xsl:variable name="linked">
        <xsl:call-template name="link-allowed"><xsl:with-param name="address" select="link"/></xsl:call-template>
      </xsl:variable>
      <p class="news-tytul">
        <xsl:choose>
          <xsl:when test="$linked = 'yes'">
            <a class="news-link" href="{link}"><xsl:value-of select="title"/></a>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="title"/></xsl:otherwise>
        </xsl:choose>
      </p>
      <p class="dane">
        <xsl:if test="normalize-space(pubDate) != ''">
          <span class="data"><xsl:value-of select="pubDate"/></span><xsl:text>&#160;&#160;&#160; </xsl:text>
        </xsl:if>
        <xsl:if test="normalize-space(author) != ''">
          <span class="autor">Autor: <xsl:value-of select="author"/></span><xsl:text>&#160;&#160;&#160; </xsl:text>
        </xsl:if>
        <xsl:if test="normalize-space(category) != ''">
          <span class="kategoria">Kategoria: <xsl:value-of select="category"/></span><xsl:text>&#160;&#160;&#160; </xsl:text>
        </xsl:if>
        <xsl:if test="normalize-space(item_chnl_title) != ''">
          <span class="zrodlo"><xsl:value-of select="item_chnl_title"/></span>
        </xsl:if>
      </p>
      <p class="opis"><xsl:value-of select="description"/></p>
    </td></tr>
  </xsl:template>
</xsl:stylesheet>
